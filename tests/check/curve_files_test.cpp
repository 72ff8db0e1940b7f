// The curves as files. The SVG document is read by a real XML parser
// (libxml2) and drawn by a real renderer (rsvg-convert, from Debian's
// librsvg2-bin), and the picture is read back (libpng): it is not blank,
// and a curve's line lies where its data says. The CSV is read as text.
#include "check/curve_files.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "check/check_support.h"
#include "check/curve_support.h"
#include "check/refine.h"
#include "devices/device_table.h"
#include "test_support.h"

namespace {

// The line of curve_support, alone in a report.
check::CurveReport straight_line_report() {
  check::CurveReport report;
  report.curves.push_back(curve_support::straight_line());
  return report;
}

// Owns the libxml2 tree and frees it on leaving the scope, which is why copying is deleted: two
// copies would free the same tree. Text that is not well-formed leaves doc null, so a test checks
// that before it relies on the tree. NONET keeps the parser off the network.
struct Document {
  xmlDocPtr doc = nullptr;
  explicit Document(const std::string& text)
      : doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), "curves.svg", nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOWARNING)) {}
  ~Document() { xmlFreeDoc(doc); }
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
};

std::string name_of(xmlNodePtr node) { return reinterpret_cast<const char*>(node->name); }

// xmlGetProp hands out its own allocation, so the value is copied before xmlFree. A missing
// attribute and an empty one both come back as "".
std::string attribute(xmlNodePtr node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (value == nullptr) return "";
  std::string s = reinterpret_cast<const char*>(value);
  xmlFree(value);
  return s;
}

// Every element below the node, depth first.
void elements(xmlNodePtr node, std::vector<xmlNodePtr>& out) {
  // The walk covers the node itself and its following siblings, then their children, so a call
  // with the root lists the root first. A null node adds nothing.
  for (xmlNodePtr n = node; n != nullptr; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    out.push_back(n);
    elements(n->children, out);
  }
}

class CurveFilesTest : public testing_support::ProgramTest {};

// The title holds & and <, which would break the XML if they were written unescaped.
TEST_F(CurveFilesTest, TheBjtDocumentIsValidSmallAndSelfContained) {
  check_support::build_model(2, {});
  const check::Subject subject = check::subject_of_sheet(*devices::kDeviceTable[2]);
  // The refined listing gives the curves a second series beside the default model's.
  const check::Refinement refined = check::refine(subject);
  const check::CurveReport report = check::simulate_curves(subject, &refined.listing);
  ASSERT_EQ(report.curves.size(), 6u);
  const std::string svg = check::curves_svg(report, "BJT MPSA06 & co <x>");
  EXPECT_LT(svg.size(), 200u * 1024);

  const Document d(svg);
  ASSERT_NE(d.doc, nullptr) << "not well-formed XML";
  xmlNodePtr root = xmlDocGetRootElement(d.doc);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(name_of(root), "svg");
  ASSERT_NE(root->ns, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(root->ns->href), "http://www.w3.org/2000/svg");
  std::vector<xmlNodePtr> all;
  elements(root, all);
  int plots = 0, lines = 0, figures = 0;
  bool title_found = false;
  for (xmlNodePtr n : all) {
    const std::string name = name_of(n);
    EXPECT_NE(name, "script");
    EXPECT_NE(name, "image");
    EXPECT_NE(name, "foreignObject");
    EXPECT_NE(name, "use");
    EXPECT_NE(name, "style");
    for (xmlAttrPtr a = n->properties; a != nullptr; a = a->next) {
      // libxml2 keeps the namespace prefix out of the name, so xlink:href is caught as href too.
      const std::string attr = reinterpret_cast<const char*>(a->name);
      EXPECT_NE(attr, "href");
      EXPECT_EQ(attr.rfind("on", 0), std::string::npos) << "an event handler: " << attr;
      EXPECT_EQ(attribute(n, attr.c_str()).find("url("), std::string::npos);
    }
    if (name == "g") ++plots;
    if (name == "polyline") ++lines;
    if (name == "circle" && attribute(n, "r") == "4") ++figures;
    if (name == "text") {
      // The content comes back with its entities decoded, so it is compared with the plain title;
      // the string belongs to the caller.
      xmlChar* text = xmlNodeGetContent(n);
      title_found = title_found ||
                    std::strcmp(reinterpret_cast<const char*>(text), "BJT MPSA06 & co <x>") == 0;
      xmlFree(text);
    }
  }
  EXPECT_TRUE(title_found) << "the title, escaped and read back";
  EXPECT_EQ(plots, 6);
  // Six curves with two series each make at least 12 lines.
  EXPECT_GE(lines, 12) << "each curve's default and refined series";
  EXPECT_GE(figures, 6);
  EXPECT_EQ(attribute(root, "font-family"), "sans-serif");
}

// The colour of a pixel and how far it is from another.
struct Rgb {
  int r, g, b;
};
// Sum of the channel differences: 0 for equal colours, 765 between black and white.
int distance(Rgb a, Rgb b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  // Rows lie one after another from the top, three bytes a pixel; x and y must be inside the
  // picture.
  Rgb at(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

// On failure the width stays 0, which the caller tests before it reads a pixel.
Picture read_png(const std::string& path) {
  Picture p;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return p;
  // The format has to be set before PNG_IMAGE_SIZE, which works out the buffer from it.
  image.format = PNG_FORMAT_RGB;
  p.rgb.resize(PNG_IMAGE_SIZE(image));
  // Transparent pixels are blended onto white, since the RGB format has no alpha channel.
  png_color white = {255, 255, 255};
  if (png_image_finish_read(&image, &white, p.rgb.data(), 0, nullptr) == 0) {
    p.rgb.clear();
    return p;
  }
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  return p;
}

TEST_F(CurveFilesTest, TheRenderedLineLiesWhereItsDataSays) {
  testing_support::TempFolder folder;
  folder.write("curves.svg", check::curves_svg(straight_line_report(), "A line"));
  // The command names its files without a path, so it relies on the temporary folder being the
  // current directory.
  ASSERT_EQ(std::system("rsvg-convert curves.svg -o curves.png"), 0)
      << "rsvg-convert (Debian's librsvg2-bin) is needed";
  const Picture picture = read_png((folder.path() / "curves.png").string());
  ASSERT_GT(picture.width, 0) << "no picture";

  // The frame of the plot, from the document: the group's translation and
  // the framing rectangle inside it.
  const Document d(check::curves_svg(straight_line_report(), "A line"));
  std::vector<xmlNodePtr> all;
  elements(xmlDocGetRootElement(d.doc), all);
  double gx = 0, gy = 0, fx = 0, fy = 0, fw = 0, fh = 0;
  for (xmlNodePtr n : all) {
    if (name_of(n) == "g")
      std::sscanf(attribute(n, "transform").c_str(), "translate(%lf,%lf)", &gx, &gy);
    if (name_of(n) == "rect" && attribute(n, "stroke") == "#444444") {
      fx = std::atof(attribute(n, "x").c_str());
      fy = std::atof(attribute(n, "y").c_str());
      fw = std::atof(attribute(n, "width").c_str());
      fh = std::atof(attribute(n, "height").c_str());
    }
  }
  // Both sizes start at 0, so this also fails when no rectangle with the frame's stroke was found.
  ASSERT_GT(fw, 100);
  ASSERT_GT(fh, 100);
  auto place = [&](double x, double y) {
    // Maps data to pixels: x spans six decades from 1m, y six from 1, and y is turned over because
    // pixel rows count downwards. For (1, 1000) the shares are (0 + 3) / 6 = 0.5 and 1 - 3 / 6 =
    // 0.5, the middle of the frame.
    return std::make_pair(gx + fx + (std::log10(x) + 3) / 6 * fw,
                          gy + fy + (1 - std::log10(y) / 6) * fh);
  };
  const Rgb line_colour = {0x1d, 0x4f, 0x91}, white = {255, 255, 255};
  // The line's colour within two pixels of each of its points off the marks.
  for (double x : {2e-3, 3e-2, 0.1, 10.0, 100.0, 500.0}) {
    SCOPED_TRACE(x);
    const auto [px, py] = place(x, 1000 * x);
    // Starts above the largest possible distance, 765, so the first pixel replaces it.
    int best = 1000;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        best = std::min(best,
                        distance(picture.at(static_cast<int>(px) + dx, static_cast<int>(py) + dy),
                                 line_colour));
    // Leaves room for smoothed edges, yet plain white is 226 + 176 + 110 = 512 away from the
    // line's colour.
    EXPECT_LT(best, 90) << "at pixel " << px << ", " << py;
  }
  // Inside the frame away from the line and the grid, the plot's white.
  for (const auto& [x, y] : {std::make_pair(3e-2, 3e4), std::make_pair(30.0, 30.0)}) {
    // Both places are three decades off the line: at x = 0.03 it runs through 30, not 30000, and
    // at x = 30 through 30000, not 30.
    const auto [px, py] = place(x, y);
    EXPECT_EQ(distance(picture.at(static_cast<int>(px), static_cast<int>(py)), white), 0);
  }
  // The figure's mark, filled, at (1, 1000).
  const auto [mx, my] = place(1, 1000);
  EXPECT_GT(distance(picture.at(static_cast<int>(mx), static_cast<int>(my)), white), 100);
  // Not blank: many pixels are neither the page's grey nor white.
  int inked = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const Rgb p = picture.at(x, y);
      // The page's grey is only 33 from white, so the two tests overlap, and faint shades near
      // either are not counted.
      if (distance(p, white) > 60 && distance(p, {0xf4, 0xf4, 0xf4}) > 60) ++inked;
    }
  EXPECT_GT(inked, 1000);
}

TEST_F(CurveFilesTest, TheCsvHasABlockPerCurveWithUnitsInItsHeader) {
  check::CurveReport report = straight_line_report();
  check::Curve family;
  family.name = "ID(VDS)";
  family.x = {"VDS", "V", false};
  family.y = {"ID", "A", false};
  // A refined series with a label, so that the rows show how the model's name and the label are
  // joined.
  family.series.push_back({.model = check::Model::refined_model,
                           .label = "VGS = 4 V",
                           .level = 4,
                           .x = {0, 1},
                           .y = {0, 0.0125}});
  report.curves.push_back(family);
  const std::string csv = check::curves_csv(report);
  std::vector<std::string> lines;
  // Blank lines are kept as entries, so the gap between the blocks counts in the indices below.
  for (size_t from = 0; from < csv.size();) {
    const size_t end = csv.find('\n', from);
    lines.push_back(csv.substr(from, end - from));
    from = end + 1;
  }
  // First block: header, 61 samples, the figure and the point; then a blank line; second block:
  // header and two samples. That makes 68.
  ASSERT_EQ(lines.size(), 1u + 61 + 2 + 1 + 1 + 2);
  // Y has no unit, so its heading carries no brackets.
  EXPECT_EQ(lines[0], "curve,series,X (A),Y");
  EXPECT_EQ(lines[1], "Y(X),default,0.001,1");
  // The last sample, i = 60: x = 10^(-3 + 6) = 1000 and y = 1000 * 1000.
  EXPECT_EQ(lines[61], "Y(X),default,1000,1e+06");
  EXPECT_EQ(lines[62], "Y(X),figure F,1,1000");
  EXPECT_EQ(lines[63], "Y(X),point P,0.01,10");
  EXPECT_EQ(lines[64], "");
  EXPECT_EQ(lines[65], "curve,series,VDS (V),ID (A)");
  // The second sample of the family; index 66 holds the one at 0 V.
  EXPECT_EQ(lines[67], "ID(VDS),refined VGS = 4 V,1,0.0125");
}

}  // namespace
