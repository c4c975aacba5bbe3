// What build checks of a package's plan before it writes anything: the default destination's folder
// variables, where each file would land on the user's machine, and warnings for packages that build
// but may not do what their author meant.
#pragma once
#include <string>
#include <vector>

namespace zvpack {

// Empty when every '%' in the destination begins one of the folder variables %1%..%6% (or %1..%6);
// otherwise why not.
std::string DestinationProblem(const std::string& destination);

// What the package's header says about where its files go and what runs after them.
struct LandingPlan {
    bool hasDestination = false;
    std::string destination; // with its folder variables
    bool askDestination = false;
    bool useTemp = false;  // the files land in the temporary staging folder, not the destination
    bool flattened = true; // the files land without the folders stored in their names
    bool hasCommand = false;
    std::string command;
};

// Refuses a file whose full path under the destination would reach 260 characters (the folder
// variables counted as empty, so a refused path is too long on every machine). Prints the fault. Files
// that land in the temporary staging folder are not checked: its path is the user's machine's.
bool CheckLandingPaths(const LandingPlan& plan, const std::vector<std::string>& storedNames);

// Warns (and goes on) when the package has neither destination nor command, so that it would extract
// into a temporary folder and delete it again, and when the command names no packed file.
void WarnAboutPlan(const LandingPlan& plan, const std::vector<std::string>& storedNames);

} // namespace zvpack
