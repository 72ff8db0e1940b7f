// The folders of src/ include downwards only: a source may include headers
// of its own folder and of the folders below it in the list of HACKING.md's
// "Layers" section, never of a folder above.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The folders the "## Layers" section lists ("1. `platform/`: ..."), each
// with its place from the bottom.
std::map<std::string, int> layers(const std::string& hacking) {
  std::map<std::string, int> level;
  std::istringstream lines(hacking);
  static const std::regex kLayerLine(R"(^\d+\. `([a-z_]+)/`)");
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("## ", 0) == 0) inside = line == "## Layers";
    std::smatch m;
    if (inside && std::regex_search(line, m, kLayerLine)) {
      const int place = static_cast<int>(level.size());
      level.emplace(m[1].str(), place);
    }
  }
  return level;
}

// The includes of a source in `folder` that name a listed folder above it,
// as "line N: #include ...".
std::vector<std::string> upward_includes(const std::string& folder, const std::string& source,
                                         const std::map<std::string, int>& level) {
  std::vector<std::string> found;
  static const std::regex kInclude(R"(^\s*#\s*include\s*"([a-z_]+)/)");
  std::istringstream lines(source);
  int n = 0;
  for (std::string line; std::getline(lines, line);) {
    ++n;
    std::smatch m;
    if (!std::regex_search(line, m, kInclude)) continue;
    const auto target = level.find(m[1].str());
    if (target != level.end() && target->second > level.at(folder))
      found.push_back("line " + std::to_string(n) + ": " + line);
  }
  return found;
}

const std::map<std::string, int>& listed_layers() {
  static const std::map<std::string, int> level =
      layers(read_text(fs::path(ZV_SOURCE_DIR) / "HACKING.md"));
  return level;
}

TEST(Layers, EveryFolderIsListedAndIncludesOnlyItselfAndTheFoldersBelow) {
  const std::map<std::string, int>& level = listed_layers();
  ASSERT_GE(level.size(), 2u) << "no layers found in HACKING.md";
  for (const fs::directory_entry& dir : fs::directory_iterator(fs::path(ZV_SOURCE_DIR) / "src")) {
    if (!dir.is_directory()) continue;  // the two entry points stand above every folder
    const std::string folder = dir.path().filename().string();
    SCOPED_TRACE(folder);
    ASSERT_TRUE(level.count(folder)) << "HACKING.md lists no layer for src/" << folder;
    for (const fs::directory_entry& file : fs::recursive_directory_iterator(dir.path())) {
      const std::string ext = file.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      for (const std::string& include : upward_includes(folder, read_text(file.path()), level))
        ADD_FAILURE() << file.path().string() << " " << include;
    }
  }
}

// The reading itself, on a small list: includes of the folder itself and of
// those below pass, one of a folder above is found, other headers are not
// the list's business.
TEST(Layers, AnIncludeOfAFolderAboveIsFound) {
  const std::map<std::string, int> level =
      layers("# x\n## Layers\n1. `low/`: a\n2. `mid/`: b\n3. `top/`: c\n## Other\n4. `not/`: d\n");
  ASSERT_EQ(level.size(), 3u);
  EXPECT_EQ(level.at("low"), 0);
  EXPECT_EQ(level.at("top"), 2);
  struct Case {
    const char* folder;
    const char* source;
    size_t found;
  } const kCases[] = {
      {"mid", "#include \"mid/a.h\"\n#include \"low/b.h\"\n#include <vector>\n", 0},
      {"mid", "#include \"top/c.h\"\n", 1},
      {"low", "#include \"mid/a.h\"\n  #  include \"top/c.h\"\n", 2},
      {"low", "#include \"ngspice/sharedspice.h\"\n#include \"not/x.h\"\n", 0},
      {"top", "#include \"low/b.h\"\n#include \"mid/a.h\"\n", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(upward_includes(c.folder, c.source, level).size(), c.found);
  }
}

}  // namespace
