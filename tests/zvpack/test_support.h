// Helpers shared by the zvpack tests: temporary folders, test data, running outside programs.
#pragma once
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zvtest {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
  public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "zvpack-test-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto& e : fs::recursive_directory_iterator(path_, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  private:
    fs::path path_;
};

// Incompressible bytes (seeded xorshift) or compressible text-like bytes.
inline std::vector<std::uint8_t> RandomBytes(std::size_t n, std::uint32_t seed) {
    std::vector<std::uint8_t> v(n);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : v) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return v;
}
inline std::vector<std::uint8_t> TextBytes(std::size_t n, std::uint32_t seed) {
    static const char* words[] = {"cabinet ", "folder ", "block ",   "zentrovar ", "deflate ", "the ",
                                  "of ",      "\r\n",    "package ", "setup ",     "window ",  "32768 "};
    std::vector<std::uint8_t> v;
    std::uint32_t x = seed + 7;
    while (v.size() < n) {
        x = x * 1103515245u + 12345u;
        const char* w = words[(x >> 16) % (sizeof words / sizeof *words)];
        for (; *w && v.size() < n; ++w)
            v.push_back(static_cast<std::uint8_t>(*w));
    }
    return v;
}

inline std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
inline void WriteFile(const std::string& path, const std::vector<std::uint8_t>& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}
inline void WriteFile(const std::string& path, const std::string& text) {
    WriteFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Quotes one argument for /bin/sh.
inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct RunResult {
    int status = -1; // exit code, or -1 when the program did not exit normally
    std::string out; // stdout and stderr together, unless the command redirects them
};

// Runs a shell command line and collects its output (stderr joined to stdout).
inline RunResult RunShell(const std::string& command) {
    RunResult r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// A command line given as one string of space-separated words, as a command's argc and argv.
class CommandWords {
  public:
    explicit CommandWords(const std::string& line) {
        for (std::size_t at = 0; at < line.size();) {
            const std::size_t end = std::min(line.find(' ', at), line.size());
            words_.push_back(line.substr(at, end - at));
            at = end + 1;
        }
        for (std::string& w : words_)
            argv_.push_back(w.data());
    }
    CommandWords(const CommandWords&) = delete;
    CommandWords& operator=(const CommandWords&) = delete;
    int argc() const { return static_cast<int>(argv_.size()); }
    char** argv() { return argv_.data(); }

  private:
    std::vector<std::string> words_;
    std::vector<char*> argv_;
};

inline bool HaveProgram(const std::string& name) {
    return RunShell("command -v " + Quote(name) + " >/dev/null").status == 0;
}

} // namespace zvtest
