// The serial unit as the measuring unit: greeted on the port that BEGIN.CFG names, told every
// step of the generator, read block by block.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "link/apparatus_commands.h"
#include "link/measuring_unit.h"
#include "link/median_filter.h"
#include "link/serial_port.h"
#include "platform/bios.h"
#include "platform/cp866.h"
#include "platform/lang.h"

namespace apparatus {
namespace {

constexpr auto ATTENTION = "Внимание !!!"_cp866;
constexpr auto NO_LINK = "Сбой в pаботе - не устанавливается связь."_cp866;
constexpr auto CHECK_POWER = "Пpовеpьте наличие питания !!!"_cp866;
constexpr auto BLANK = " "_cp866;
constexpr auto NO_ANSWER = "Установка не отвечает."_cp866;
constexpr auto CHECK_CABLE = "Пpовеpьте питание и кабель связи."_cp866;
constexpr auto ANY_KEY = "Нажмите любую клавишу."_cp866;
// The unit's port went away and did not come back: the next measurement opens it again.
constexpr auto LOST = "Нет связи с установкой."_cp866;
constexpr auto PLUG_IN = "Подключите ее и повторите опыт."_cp866;

// The link start's lines for a unit that does not answer, and for a port that did not open:
// then the power is not the point, the reason below says what is.
const UnitNotice NO_LINK_LINES{{ATTENTION, NO_LINK, CHECK_POWER}, 3, ""};
const UnitNotice PORT_FAILURE_LINES{{ATTENTION, NO_LINK, BLANK}, 3, ""};
const UnitNotice NO_ANSWER_LINES{{ATTENTION, NO_ANSWER, CHECK_CABLE, ANY_KEY}, 4, ""};
const UnitNotice LOST_LINES{{ATTENTION, LOST, PLUG_IN, ANY_KEY}, 4, ""};

// Why the port did not open, with its device's name (or the port's address, its owner, its
// group).
std::string portText(const PortOpening& opening, int16_t portBase) {
    using platform::SerialFault;
    const std::string device = opening.device.data();
    switch (opening.result.fault) {
        case SerialFault::NONE: return "";
        case SerialFault::NOT_FOUND:
            if (device.empty()) {
                char address[8];
                std::snprintf(address, sizeof address, "%X", static_cast<unsigned>(static_cast<uint16_t>(portBase)));
                return lang::withNames(
                    lang::tr(
                        "нет порта с адресом %s: укажите в BEGIN.CFG 3F8, 2F8, 3E8, 2E8, номер 1-4 или путь к порту"),
                    {address});
            }
            return lang::withNames(lang::tr("порт %s не найден"), {device});
        case SerialFault::NO_ACCESS:
            // Joining dialout opens only a port of that group, not one of root's or of a tty group.
            if (std::string_view(opening.result.group.data()) == "dialout" && opening.result.groupMayOpen)
                return lang::withNames(lang::tr("нет доступа к порту %s: добавьте пользователя в группу dialout"),
                                       {device});
            return lang::withNames(lang::tr("нет доступа к порту %s: владелец %s, группа %s"),
                                   {device, opening.result.owner.data(), opening.result.group.data()});
        case SerialFault::NOT_SERIAL: return lang::withNames(lang::tr("%s - не последовательный порт"), {device});
        case SerialFault::BUSY: return lang::withNames(lang::tr("порт %s занят другой программой"), {device});
        case SerialFault::OTHER: break;
    }
    return lang::withNames(lang::tr("порт %s не открывается: "), {device}) + std::strerror(opening.result.error);
}

class SerialUnit final : public MeasuringUnit {
public:
    UnitStart begin() override {
        const SerialLink& link = configuredLink();
        if (handshake(link)) return {};
        // Either way the line below says which BEGIN.CFG named the port.
        UnitStart start;
        start.ready = false;
        start.namedByConfiguration = true;
        if (portOpening.result.fault == platform::SerialFault::NONE) {
            start.failure = NO_LINK_LINES;
        } else {
            start.failure = PORT_FAILURE_LINES;
            start.reason = portText(portOpening, link.portBase);
        }
        return start;
    }

    bool setGenerator(float hertz) override { return setGeneratorFrequency(hertz); }

    SignalsOutcome measure(int16_t frequencyHz, CircuitKind /*kind*/, Samples& input, Samples& output) override {
        // A unit unplugged at an earlier measurement is brought back first.
        if (!reconnectLostUnit()) return SignalsOutcome::TIMED_OUT;
        // Samples at a frequency the unit was not told would pass for the chosen one.
        if (!setGeneratorFrequency(static_cast<float>(frequencyHz))) return SignalsOutcome::TIMED_OUT;
        bios::delay(GENERATOR_SETTLE_MS);
        if (readSignals(input.data(), output.data()) != SignalsOutcome::READ) return SignalsOutcome::TIMED_OUT;
        medianFilter3(SIGNAL_SAMPLES, input.data());
        medianFilter3(SIGNAL_SAMPLES, output.data());
        return SignalsOutcome::READ;
    }

    UnitNotice readingNotice() override { return portLost() ? LOST_LINES : NO_ANSWER_LINES; }
};

}  // namespace

MeasuringUnit& serialUnit() {
    static SerialUnit unit;
    return unit;
}

}  // namespace apparatus
