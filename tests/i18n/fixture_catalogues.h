// Catalogues that only the tests speak, compiled from tests/i18n/*.po as the program's are from
// po/*.po; made current with lang::catalogue::selectLanguage.
#pragma once

#include <cstddef>

#include "platform/lang_catalogue.h"

namespace lang::catalogue {

extern const Language FIXTURE_LANGUAGES[];
extern const std::size_t FIXTURE_LANGUAGE_COUNT;

}  // namespace lang::catalogue
