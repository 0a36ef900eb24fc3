// The workbook with libxlsxwriter.
#include "workbook.h"

#include <xlsxwriter.h>

#include <array>

#include "fit_table.h"
#include "platform/lang.h"

namespace report {

namespace {

// Builds a spreadsheet of two sheets in memory and writes it to disk when the workbook is closed.
// The first sheet gets one row per record, the second one row per chain with its fit. Headings are
// held here as untranslated keys and go through lang::tr as they are written. A heading and its
// data meet only by column index, so a change in a heading array needs the same change in the
// writing code. Cell and column errors gather in one Writer, which is consulted after closing.
constexpr std::array<const char*, 5> RECORD_HEADS = {lang::mark("Запись"), lang::mark("Цепочка"),
                                                     lang::mark("Частота (Гц)"), lang::mark("Отношение амплитуд"),
                                                     lang::mark("Разность фаз (град.)")};
// clang-format off
constexpr std::array<const char*, 20> FIT_HEADS = {
    lang::mark("Цепочка"),          lang::mark("Записей"),          lang::mark("Вид"),
    lang::mark("f0 (Гц)"),          lang::mark("σ f0 (Гц)"),        "Q",
    "σ Q",                          lang::mark("Полоса (Гц)"),      lang::mark("σ полосы (Гц)"),
    "K",                            "σ K",                          lang::mark("τ (мс)"),
    lang::mark("σ τ (мс)"),         lang::mark("Пик отношения"),    lang::mark("Невязка (rms)"),
    lang::mark("Шум ln отношения"), lang::mark("Шум фазы (град.)"), lang::mark("Итог"),
    lang::mark("Форма модели"),     lang::mark("Подозрительная точка (Гц)")};


// Every call's error is kept: the first one decides.
struct Writer {
    lxw_error error = LXW_NO_ERROR;
    void keep(lxw_error e) {
        // Later errors don't replace the first, and writing goes on after a failure, so the
        // function still reaches its single close at the end.
        if (error == LXW_NO_ERROR) error = e;
    }
};
// clang-format on

}  // namespace

bool writeWorkbook(const char* path, const Records& recordsOfFile, const std::vector<Chain>& chains) {
    const results::ResultsTable& table = recordsOfFile.table;
    const results::ExactValues& exact = recordsOfFile.exact;
    // The library creates the file at workbook_close, so a path that cannot be written shows up
    // there rather than here.
    lxw_workbook* workbook = workbook_new(path);
    if (workbook == nullptr) return false;
    Writer w;
    lxw_format* head = workbook_add_format(workbook);
    if (head != nullptr) format_set_bold(head);

    lxw_worksheet* records = workbook_add_worksheet(workbook, lang::tr("Записи"));
    lxw_worksheet* fits = workbook_add_worksheet(workbook, lang::tr("Аппроксимация"));
    if (records == nullptr || fits == nullptr) {
        // Closing also frees the workbook, so this early exit needs it too.
        workbook_close(workbook);
        return false;
    }
    for (std::size_t i = 0; i < RECORD_HEADS.size(); ++i)
        w.keep(worksheet_write_string(records, 0, static_cast<lxw_col_t>(i), lang::tr(RECORD_HEADS[i]), head));
    w.keep(worksheet_set_column(records, 0, 4, 18.0, nullptr));
    for (int i = 0; i < table.resultCount; ++i) {
        // Row 0 holds the headings, so record 0 goes to row 1 and is numbered 1.
        const auto row = static_cast<lxw_row_t>(i + 1);
        w.keep(worksheet_write_number(records, row, 0, i + 1, nullptr));
        w.keep(worksheet_write_number(records, row, 1, table.chainNumber[i], nullptr));
        w.keep(worksheet_write_number(records, row, 2, exact.frequency[i], nullptr));
        w.keep(worksheet_write_number(records, row, 3, exact.amplitudeRatio[i], nullptr));
        w.keep(worksheet_write_number(records, row, 4, exact.phaseDifference[i], nullptr));
    }

    for (std::size_t i = 0; i < FIT_HEADS.size(); ++i)
        w.keep(worksheet_write_string(fits, 0, static_cast<lxw_col_t>(i), lang::tr(FIT_HEADS[i]), head));
    w.keep(worksheet_set_column(fits, 0, 19, 14.0, nullptr));
    lxw_row_t row = 1;
    for (const Chain& c : chains) {
        const ResonanceFit& f = c.fit;
        w.keep(worksheet_write_number(fits, row, 0, c.number, nullptr));
        w.keep(worksheet_write_number(fits, row, 1, static_cast<double>(c.points.size()), nullptr));
        // Without values, columns 2 to 16, 18 and 19 stay empty instead of showing numbers that
        // mean nothing.
        if (hasValues(f.verdict)) {
            w.keep(worksheet_write_string(
                fits, row, 2,
                kindOf(f.form) == CircuitKind::SERIES ? lang::tr("последовательный") : lang::tr("параллельный"),
                nullptr));
            // The order must match FIT_HEADS from index 3 on: delayS is values[8] and lands in
            // column 11, the τ heading. Delays are turned from seconds to milliseconds, 0.0005
            // becoming 0.5.
            const std::array<double, 14> values = {f.f0Hz,         f.f0SigmaHz,         f.q,         f.qSigma,
                                                   f.bandwidthHz,  f.bandwidthSigmaHz,  f.gain,      f.gainSigma,
                                                   f.delayS * 1e3, f.delaySigmaS * 1e3, f.peakRatio, f.residualRms,
                                                   f.ratioNoise,   f.phaseNoiseDeg};
            for (std::size_t i = 0; i < values.size(); ++i)
                w.keep(worksheet_write_number(fits, row, static_cast<lxw_col_t>(3 + i), values[i], nullptr));
            w.keep(worksheet_write_string(fits, row, 18, formText(f.form), nullptr));
            if (f.verdict == Verdict::SUSPECT_POINT)
                w.keep(worksheet_write_number(fits, row, 19, f.suspect.frequencyHz, nullptr));
        }
        // Written for every chain, so a row without fit values still carries its verdict.
        w.keep(worksheet_write_string(fits, row, 17, verdictWords(f.verdict), nullptr));
        ++row;
    }
    // Closed before the errors are tested, so the workbook is freed even when a cell failed.
    const lxw_error closed = workbook_close(workbook);
    return w.error == LXW_NO_ERROR && closed == LXW_NO_ERROR;
}

}  // namespace report
