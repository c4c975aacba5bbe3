// The command-line switch scanner: /a /c /d /e /f /p /px /pd /pdx /s, each also with '-' and in
// either case. Portable (no system header) so that the host tests and the fuzzer run it unchanged;
// switches.cpp applies its result to the run.
//
// The scan is character by character and tolerant: it never fails, anything it does not understand
// is passed over, and a '/' or '-' introduces a switch wherever it stands.
#pragma once
#include <cstdint>

// Values of /e and /f are held in path-sized texts: at most 259 characters, longer ones are cut.
inline constexpr std::uint32_t kSwitchValueSize = 260;

struct SwitchSettings {
    bool Silent; // /s
    bool SwitchUseTemp;
    bool SwitchUseDestination;
    bool ForceDestinationPage;
    bool NoDestinationPage;
    bool ForceChoicePage;
    bool ForcePlainFolderPage;
    // /a: the rest of the argument text from its first non-white-space character; null without /a.
    const char* ExtraArguments;
    // /e and /f: Given when the switch occurred (the header's value is then replaced); Present when
    // it left a value (possibly empty after trimming), else the field becomes absent.
    bool CommandGiven, CommandPresent;
    bool DestinationGiven, DestinationPresent;
    char Command[kSwitchValueSize];
    char Destination[kSwitchValueSize];
};

// Scans `arguments` into `settings`, which must start zeroed.
void ScanSwitches(const char* arguments, SwitchSettings& settings);
