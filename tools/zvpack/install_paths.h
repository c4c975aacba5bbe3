// Where zvpack finds what is installed with it. `make install PREFIX=P` puts zvpack in P/bin and its
// data (the stub zvsfx.exe, the languages/ folder) in P/share/zentrovar; zvpack looks for its data
// there relative to its own location, then beside itself, then in the build tree it was built in.
#pragma once
#include <string>

namespace zvpack {

// The folder zvpack's data is installed in: <zvpack's folder>/../share/zentrovar.
std::string InstalledDataFolder();

// The path of `name` in the installed data folder or beside zvpack, whichever exists first; otherwise
// `builtPath` (the build tree's copy).
std::string FindDataFile(const std::string& name, const std::string& builtPath);

} // namespace zvpack
