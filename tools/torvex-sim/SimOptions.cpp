/*
 * Turns the command line into a SimOptions value and supplies the usage text. The loop takes the
 * flags without a value first, then splits the rest into a name and a value, given after an equals
 * sign or as the next argument, and checks the value before storing it. The first bad argument
 * ends the loop with a message in error, so options may by then be partly filled. An option given
 * twice keeps the later value, while faults add up. Names and ids left empty are resolved by the
 * accessors of SimOptions, not here.
 */
#include "tools/torvex-sim/SimOptions.h"

#include "Platform/Midi/VirtualMidiFolder.h"

#include <charconv>
#include <string_view>

namespace TorvexSim {

namespace {

// Reads all of text as a 32-bit number, decimal or with 0x in front. The value may already be
// changed when this returns false, since from_chars stores what it read before the end is checked;
// callers use it on success only.
bool ParseNumber(std::string_view text, uint32_t& value)
{
    int base = 10;
    // A bare 0x has only two characters, so it stays decimal and fails at the x. The prefix has to
    // go because from_chars would read just the 0 and stop at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // A number followed by anything else, as in 12ms, is refused by the end check; 4294967296 is
    // refused by the error, as it does not fit 32 bits, and so is a minus sign.
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// Four decimal parts of 0 to 255, as the version answer carries one byte each.
bool ParseVersion(std::string_view text, KW::FirmwareVersionFields& version)
{
    uint32_t parts[4];
    for (int i = 0; i < 4; ++i) {
        // The first three parts end at a dot and the fourth takes all that is left. In 1.3.0.12.5
        // the fourth part is 12.5, of which from_chars reads 12, so the end check refuses it.
        const size_t dot = i < 3 ? text.find('.') : text.size();
        if (dot == std::string_view::npos)
            return false;
        const std::string_view part = text.substr(0, dot);
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), parts[i]);
        // The error is tested before parts[i], which from_chars leaves unset when it finds no
        // number.
        if (part.empty() || error != std::errc() || end != part.data() + part.size() || parts[i] > 255)
            return false;
        text.remove_prefix(i < 3 ? dot + 1 : dot);
    }
    version = {parts[0], parts[1], parts[2], parts[3]};
    return true;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace

// Expects options to hold its defaults already, as only what the arguments name is changed;
// argv[0], the program name, is skipped.
bool SimOptions::Parse(int argc, const char* const* argv, SimOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        std::string_view option = argv[i];
        // This and -h begin with a single dash, so they are matched before the test below that
        // refuses whatever lacks two.
        if (EqualsIgnoringCase(option, "-DEBUG_CONSOLE")) {
            options.debugConsole = true;
            continue;
        }
        if (option == "--help" || option == "-h") {
            // Help does not end the parsing: a bad argument after it still makes the whole call
            // fail.
            options.help = true;
            continue;
        }
        if (option == "--unplugged") {
            options.unplugged = true;
            continue;
        }
        if (!option.starts_with("--")) {
            error = "unexpected argument \"" + std::string(option) + "\"";
            return false;
        }
        std::string_view value;
        // Only the first equals sign separates, so a value may hold more of them:
        // --fault=late=7000@verify gives the name --fault and the value late=7000@verify.
        if (const size_t equals = option.find('='); equals != std::string_view::npos) {
            value = option.substr(equals + 1);
            option = option.substr(0, equals);
        } else if (i + 1 < argc) {
            // The next argument is taken whatever it looks like, so --name --log makes --log the
            // value of --name. Even an unknown option takes its value here before it is refused at
            // the end of the chain.
            value = argv[++i];
        } else {
            error = std::string(option) + " wants a value";
            return false;
        }
        const std::string name(option);
        auto bad = [&](const char* what) {
            error = name + " " + what + ": \"" + std::string(value) + "\"";
            return false;
        };
        if (option == "--name" || option == "--bootloader-name") {
            if (!Platform::VirtualMidiFolder::IsValidPortName(value))
                return bad("is not a port name");
            (option == "--name" ? options.portName : options.bootloaderPortName) = value;
        } else if (option == "--id" || option == "--bootloader-id") {
            // A file name, and the default connection: one printable line too.
            if (!Platform::VirtualMidiFolder::IsValidPortName(value)
                || !Platform::VirtualMidiFolder::IsValidConnection(value))
                return bad("is not a port id (a file name of printable text)");
            (option == "--id" ? options.portId : options.bootloaderPortId) = value;
        } else if (option == "--connection") {
            if (!Platform::VirtualMidiFolder::IsValidConnection(value))
                return bad("is not one line of printable text of at most 200 bytes");
            options.connection = value;
        } else if (option == "--folder") {
            // An empty folder is refused because an empty string in options.folder means that the
            // environment's folder is to be used.
            if (value.empty())
                return bad("is empty");
            options.folder = value;
        } else if (option == "--mode") {
            if (value == "normal")
                options.mode = SimMode::Normal;
            else if (value == "bootloader")
                options.mode = SimMode::Bootloader;
            else
                return bad("is neither normal nor bootloader");
        } else if (option == "--version" || option == "--new-version") {
            // Parsed into a local first, so that a refused version leaves the one in options as it
            // was.
            KW::FirmwareVersionFields version;
            if (!ParseVersion(value, version))
                return bad("is not a version a.b.c.d with parts of 0 to 255");
            // A firmware that reports 0.0.0.0 could not be told from the bootloader.
            if (version.IsZero())
                return bad("must not be 0.0.0.0, the bootloader's answer");
            (option == "--version" ? options.version : options.newVersion) = version;
        } else if (option == "--prefix-a" || option == "--prefix-b" || option == "--region-count"
                   || option == "--reboot-ms") {
            // The four numeric options share the parsing and then differ in their limits: the
            // prefixes take the full 32 bits, the region count stops at 255 and the restart time
            // at 600000 ms, which is ten minutes.
            uint32_t number = 0;
            if (!ParseNumber(value, number))
                return bad("is not a number");
            if (option == "--prefix-a") {
                options.prefixA = number;
            } else if (option == "--prefix-b") {
                options.prefixB = number;
            } else if (option == "--region-count") {
                if (number > 255)
                    return bad("is above 255");
                options.regionCount = number;
            } else {
                if (number > 600000)
                    return bad("is above 600000");
                options.rebootMs = number;
            }
        } else if (option == "--flash-out" || option == "--log" || option == "--ready-file") {
            if (value.empty())
                return bad("is empty");
            (option == "--flash-out" ? options.flashOut : option == "--log" ? options.logFile : options.readyFile) = value;
        } else if (option == "--fault") {
            SimFault fault;
            if (!SimFaultPlan::Parse(value, fault, error))
                return false;
            // Faults are gathered in the order given; the simulator adds them to its plan in the
            // same order.
            options.faults.push_back(fault);
        } else {
            error = "unknown option " + name;
            return false;
        }
    }
    return true;
}

// Returns a string literal, which lives as long as the program. Its defaults are written out by
// hand and must follow the initialisers of SimOptions and the constants kDefaultLateMs and
// kDefaultSplitBytes when those change, for instance 1000 for --reboot-ms.
const char* SimOptions::Usage()
{
    // In this raw literal quotes and line breaks stand for themselves. The text ends at the first
    // closing parenthesis directly followed by a quote, so that pair must not occur in it.
    return R"(usage: torvex-sim [options] [-DEBUG_CONSOLE]

Plays the Vantor TORVEX on virtual MIDI ports (<folder>/in/<id> and
<folder>/out/<id>, the id being the name unless --id gives one) until
SIGINT or SIGTERM, which remove the ports.
SIGUSR1 releases the answers and restarts of the hold fault; SIGUSR2
plugs in a device started --unplugged.

  --name NAME          port name (default "Vantor TORVEX")
  --bootloader-name NAME
                       the ports' name while the bootloader runs (default
                       NAME): the device comes back from a restart under it,
                       as a card whose bootloader offers fewer ports
  --id ID              the ports' id (default NAME): their socket files
                       are <folder>/in/ID and <folder>/out/ID, and they show
                       NAME, so that devices of one name but other ids run
                       side by side, listed by id as ALSA lists two cards
                       of one product by their numbers
  --bootloader-id ID   the ports' id while the bootloader runs (default the
                       --id, else the bootloader's name): a restart brings
                       them back under it, as a card that comes back under
                       another number, which may sort before another's
  --connection TEXT    where the device is plugged in, declared beside its
                       ports (default the --id, else NAME), which the
                       updater tells it by across its restarts: two devices
                       of one connection are one device
  --folder DIR         virtual MIDI folder (default $KW_VIRTUAL_MIDI_DIR,
                       else ${XDG_RUNTIME_DIR:-/tmp}/kw-virtual-midi)
  --mode MODE          normal (default) or bootloader: what runs at start
  --unplugged          start with the ports unpublished ("ready" all the
                       same); SIGUSR2 plugs the device in: they are
                       published and "plugged in: ports ..." is logged
  --version V          firmware version a.b.c.d (default 1.3.0.12)
  --new-version V      version after an update (default 1.3.0.13)
  --prefix-a N         prefix word A (default 0x00010203, as kfw-image writes)
  --prefix-b N         prefix word B (default 0x00020001)
  --region-count N     region count the bootloader answers to start (default 0)
  --reboot-ms N        how long the ports are gone in a restart (default 1000)
  --flash-out FILE     on the done command, write the programmed bytes in
                       address order to FILE and an index to FILE.index
  --log FILE           append every message and event, time-stamped, to FILE
  --ready-file FILE    written once the ports are first published (and
                       removed at exit); "ready" is printed on stdout as well
  --fault FAULT        a fault, repeatable (below)
  -DEBUG_CONSOLE       print what the device does on stderr

Numbers are decimal or 0x hexadecimal. A fault is
  KIND[=VALUE][@WHERE[:N | :N-M | :N-]]
and acts on the received messages of kind WHERE (default any) whose count,
from 1 over the whole run, is N, N to M, or N and above (default all).
  no-answer            the message is ignored: not acted on, not answered
  late[=MS]            acted on at once, answered MS later (default 6000)
  hold                 acted on at once, answered once SIGUSR1 comes; an
                       answer held when the next message comes is dropped
                       (its sender has moved on); a restart (enter, done)
                       comes back no earlier than SIGUSR1. SIGUSR1 ends
                       every hold for good; "hold released" is logged.
  negative             a negative answer (0x82) instead of the answer
  wrong-crc            data acknowledgements carry a wrong CRC
  wrong-region-index   the region answer names the next region
  wrong-key            the region answer carries a wrong key
  wrong-verify         the verify answer carries a wrong check value
  foreign-prefix       answers carry prefix words that are not the device's
                       (frames addressed with them are still accepted)
  no-hello             the bootloader never answers the hello (no-answer@hello)
  vanish               the ports vanish for good instead of the message
  vanish-after         the message is answered, then the ports vanish for
                       good (a message without an answer: no effect)
  split[=N]            answers are written N bytes at a time (default 4)
  realtime             realtime bytes (F8, FE) before and after each answer
  back-to-bootloader   the done command restarts the device into its
                       bootloader again, as when the new firmware does not
                       start
WHERE is one of: any, version, enter, command (every bootloader frame),
hello, start, region-count, select, descriptor, data (or packet: data
packets with and without acknowledgement), ack (acknowledged data packets),
verify, done.
Examples: --fault no-answer@data:17  --fault late=7000@verify:1-2
          --fault vanish@data:40  --fault split=1 --fault realtime

Exit codes: 0 after SIGINT or SIGTERM, 1 when the ports cannot be
published, 2 on a usage error.
)";
}

} // namespace TorvexSim
