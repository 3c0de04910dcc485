/*
 * Turns fault descriptions in text into SimFault records and decides, message by message, which of
 * them take effect. Parse reads one description of the form name=value@message:range, in which
 * only the name is required. Next counts each message under the kinds it belongs to, compares the
 * counts with the ranges of the plan's faults and merges those in force into one SimFaultEffects.
 * Describe writes such a result back as text with the names that Parse accepts.
 */
#include "tools/torvex-sim/SimFaultPlan.h"

#include <algorithm>
#include <charconv>

namespace TorvexSim {

namespace {

// takesValue allows a value without demanding one, since Parse falls back on a default.
struct KindName {
    std::string_view name;
    SimFaultKind kind;
    bool takesValue;
};

// A new kind needs a row here, a case in Next and a line in Describe, and also a case in Fits if
// it suits only some messages.
constexpr KindName kKinds[] = {
    {"no-answer", SimFaultKind::NoAnswer, false},
    {"late", SimFaultKind::Late, true},
    {"hold", SimFaultKind::Hold, false},
    {"negative", SimFaultKind::Negative, false},
    {"wrong-crc", SimFaultKind::WrongCrc, false},
    {"wrong-region-index", SimFaultKind::WrongRegionIndex, false},
    {"wrong-key", SimFaultKind::WrongKey, false},
    {"wrong-verify", SimFaultKind::WrongVerify, false},
    {"foreign-prefix", SimFaultKind::ForeignPrefix, false},
    {"vanish", SimFaultKind::Vanish, false},
    {"vanish-after", SimFaultKind::VanishAfter, false},
    {"split", SimFaultKind::Split, true},
    {"realtime", SimFaultKind::Realtime, false},
    {"back-to-bootloader", SimFaultKind::BackToBootloader, false},
};

struct WhereName {
    std::string_view name;
    SimMessageKind where;
};

constexpr WhereName kWheres[] = {
    {"any", SimMessageKind::Any},
    {"version", SimMessageKind::VersionRequest},
    {"enter", SimMessageKind::EnterUpdateMode},
    {"command", SimMessageKind::Command},
    {"hello", SimMessageKind::Hello},
    {"done", SimMessageKind::Done},
    {"start", SimMessageKind::Start},
    {"region-count", SimMessageKind::RegionCount},
    {"select", SimMessageKind::SelectRegion},
    {"descriptor", SimMessageKind::RegionDescriptor},
    {"data", SimMessageKind::Data},
    {"packet", SimMessageKind::Data},
    {"ack", SimMessageKind::AcknowledgedData},
    {"verify", SimMessageKind::Verify},
};

// Takes decimal digits over the whole text, from 1 up: "", "0", "7x" and numbers past 64 bits
// fail. value may have changed on failure, so Parse passes in only its own locals.
bool ParseCount(std::string_view text, uint64_t& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() && value >= 1;
}

// The messages whose answer a fault can change; an empty list means every message.
bool Fits(SimFaultKind kind, SimMessageKind where)
{
    using W = SimMessageKind;
    auto among = [where](std::initializer_list<W> allowed) {
        return std::find(allowed.begin(), allowed.end(), where) != allowed.end();
    };
    // Any and Command are in each list because they also take in the messages that fit. The
    // default lets a kind without a case of its own go with every message.
    switch (kind) {
    case SimFaultKind::Negative:
        return among({W::Any, W::Command, W::Hello, W::Start, W::SelectRegion, W::RegionDescriptor, W::Data,
                      W::AcknowledgedData, W::Verify});
    case SimFaultKind::WrongCrc:
        return among({W::Any, W::Command, W::Data, W::AcknowledgedData});
    case SimFaultKind::WrongRegionIndex:
    case SimFaultKind::WrongKey:
        return among({W::Any, W::Command, W::SelectRegion});
    case SimFaultKind::WrongVerify:
        return among({W::Any, W::Command, W::Verify});
    case SimFaultKind::BackToBootloader:
        return among({W::Any, W::Command, W::Done});
    default:
        return true;
    }
}

} // namespace

// Works on a local copy and assigns fault only on success, so a failure leaves the caller's fault
// as it was and sets error. "late=250@verify:2-4" gives kind Late, value 250, where Verify, first
// 2 and last 4.
bool SimFaultPlan::Parse(std::string_view text, SimFault& fault, std::string& error)
{
    SimFault parsed;
    std::string_view head = text;
    std::string_view place;
    // Cutting at '@' first confines the search for '=' to the part before it. An empty place is
    // refused here, so further down it means that there was no '@'.
    if (const size_t at = text.find('@'); at != std::string_view::npos) {
        head = text.substr(0, at);
        place = text.substr(at + 1);
        if (place.empty()) {
            error = "nothing after '@' in fault \"" + std::string(text) + "\"";
            return false;
        }
    }
    std::string_view name = head;
    std::string_view value;
    const bool hasValue = head.find('=') != std::string_view::npos;
    if (hasValue) {
        name = head.substr(0, head.find('='));
        value = head.substr(head.find('=') + 1);
    }

    // Short for no-answer@hello. It has no row in kKinds, so it is handled before the lookup.
    if (name == "no-hello") {
        if (hasValue || !place.empty()) {
            error = "no-hello takes no value and no '@'";
            return false;
        }
        parsed.kind = SimFaultKind::NoAnswer;
        parsed.where = SimMessageKind::Hello;
        fault = parsed;
        return true;
    }

    const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const KindName& k) { return k.name == name; });
    if (kind == std::end(kKinds)) {
        error = "unknown fault \"" + std::string(name) + "\"";
        return false;
    }
    parsed.kind = kind->kind;
    if (hasValue && !kind->takesValue) {
        error = "fault " + std::string(name) + " takes no value";
        return false;
    }
    if (kind->takesValue) {
        // number keeps the default when there is no '='. "late=" is refused, as ParseCount fails
        // on empty text.
        uint64_t number = parsed.kind == SimFaultKind::Late ? kDefaultLateMs : kDefaultSplitBytes;
        const uint64_t limit = parsed.kind == SimFaultKind::Late ? 600000 : 4096;
        if (hasValue && (!ParseCount(value, number) || number > limit)) {
            error = "fault " + std::string(name) + " wants a value from 1 to " + std::to_string(limit);
            return false;
        }
        parsed.value = static_cast<uint32_t>(number);
    }

    if (!place.empty()) {
        std::string_view whereName = place;
        std::string_view range;
        if (const size_t colon = place.find(':'); colon != std::string_view::npos) {
            whereName = place.substr(0, colon);
            range = place.substr(colon + 1);
        }
        const auto where = std::find_if(std::begin(kWheres), std::end(kWheres),
                                        [&](const WhereName& w) { return w.name == whereName; });
        if (where == std::end(kWheres)) {
            error = "unknown message \"" + std::string(whereName) + "\" in fault \"" + std::string(text) + "\"";
            return false;
        }
        parsed.where = where->where;
        // Looks for the colon again instead of testing range, so that "verify:" with nothing after
        // it reaches ParseCount and is refused.
        if (place.find(':') != std::string_view::npos) {
            const size_t dash = range.find('-');
            bool ok;
            // "3" sets both ends to 3. "3-" sets first and leaves last at its default in SimFault.
            // "-4" fails on the empty first count, and "4-2" because last is below first.
            if (dash == std::string_view::npos) {
                ok = ParseCount(range, parsed.first);
                parsed.last = parsed.first;
            } else {
                ok = ParseCount(range.substr(0, dash), parsed.first);
                if (dash + 1 < range.size())
                    ok = ok && ParseCount(range.substr(dash + 1), parsed.last) && parsed.last >= parsed.first;
            }
            if (!ok) {
                error = "bad count \"" + std::string(range) + "\" in fault \"" + std::string(text)
                    + "\" (N, N-M or N-, counted from 1)";
                return false;
            }
        }
    }
    if (!Fits(parsed.kind, parsed.where)) {
        error = "fault " + std::string(name) + " does not apply to " + std::string(place);
        return false;
    }
    fault = parsed;
    return true;
}

// Call once per message, since each call moves the counters on even when no fault applies. A kind
// listed twice in kinds would be counted twice.
SimFaultEffects SimFaultPlan::Next(std::initializer_list<SimMessageKind> kinds)
{
    auto is = [&](SimMessageKind where) {
        return where == SimMessageKind::Any || std::find(kinds.begin(), kinds.end(), where) != kinds.end();
    };
    // Any is counted here for each message and skipped in the loop, so a caller that lists it does
    // not count it twice.
    ++mCounts[static_cast<size_t>(SimMessageKind::Any)];
    for (SimMessageKind kind : kinds) {
        if (kind != SimMessageKind::Any)
            ++mCounts[static_cast<size_t>(kind)];
    }
    SimFaultEffects effects;
    for (const SimFault& fault : mFaults) {
        if (!is(fault.where))
            continue;
        // The count is that of the fault's own message kind: data:3 means the third data message,
        // however many others came between. The counters were raised above, so the first message
        // has count 1.
        const uint64_t count = mCounts[static_cast<size_t>(fault.where)];
        if (count < fault.first || count > fault.last)
            continue;
        switch (fault.kind) {
        case SimFaultKind::NoAnswer: effects.ignore = true; break;
        // Overlapping faults combine: flags stay set and the longest delay wins, so 500 and 2000
        // give 2000.
        case SimFaultKind::Late: effects.lateMs = std::max(effects.lateMs, fault.value); break;
        case SimFaultKind::Hold: effects.hold = true; break;
        case SimFaultKind::Negative: effects.negative = true; break;
        case SimFaultKind::WrongCrc: effects.wrongCrc = true; break;
        case SimFaultKind::WrongRegionIndex: effects.wrongRegionIndex = true; break;
        case SimFaultKind::WrongKey: effects.wrongKey = true; break;
        case SimFaultKind::WrongVerify: effects.wrongVerify = true; break;
        case SimFaultKind::ForeignPrefix: effects.foreignPrefix = true; break;
        case SimFaultKind::Vanish: effects.vanish = true; break;
        case SimFaultKind::VanishAfter: effects.vanishAfter = true; break;
        case SimFaultKind::Split:
            // 0 means no split so far and would always win in min, so the first value is taken as
            // it is. After that the smallest wins: 100 and 20 give 20.
            effects.splitBytes = effects.splitBytes == 0 ? fault.value : std::min(effects.splitBytes, fault.value);
            break;
        case SimFaultKind::Realtime: effects.realtime = true; break;
        case SimFaultKind::BackToBootloader: effects.backToBootloader = true; break;
        }
    }
    return effects;
}

// The order is fixed by the calls below, not by the plan, and without effects the text is empty. A
// delay of 2000 together with hold gives "late=2000 hold".
std::string SimFaultEffects::Describe() const
{
    std::string text;
    auto add = [&text](bool on, std::string_view name) {
        if (!on)
            return;
        if (!text.empty())
            text += ' ';
        text += name;
    };
    add(vanish, "vanish");
    add(vanishAfter, "vanish-after");
    add(ignore, "no-answer");
    add(negative, "negative");
    add(wrongCrc, "wrong-crc");
    add(wrongRegionIndex, "wrong-region-index");
    add(wrongKey, "wrong-key");
    add(wrongVerify, "wrong-verify");
    add(foreignPrefix, "foreign-prefix");
    add(lateMs != 0, "late=" + std::to_string(lateMs));
    add(hold, "hold");
    add(splitBytes != 0, "split=" + std::to_string(splitBytes));
    add(realtime, "realtime");
    add(backToBootloader, "back-to-bootloader");
    return text;
}

} // namespace TorvexSim
