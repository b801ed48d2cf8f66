// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures: drawing programs run on the image surface and their pictures compared pixel
// for pixel with the fixtures (fixtures/*.png, made by make_fixtures.py from the drawing
// rules); graph files written, read back and refused when damaged; the host's picking,
// delay and file dialog; running out of graphics space.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../unit/support.h"
#include "common/interrupt.h"
#include "graph/graph.h"
#include "surface/surface.h"

namespace {

// One statement a line: each is one cycle of the driver.
std::string Program(const std::vector<std::string>& lines) {
  Captured().clear();
  std::vector<std::string> fed;
  for (const std::string& l : lines) fed.push_back(l + "\n");
  Feed_Lines(fed);
  for (size_t i = 0; i < lines.size(); i++) Execute_TAVRO_Line();
  return Captured();
}

std::string Fixture(const std::string& name) {
  return std::string(TAVRO_GRAPH_FIXTURES) + "/" + name + ".png";
}

bool Black(QRgb p) { return (p & 0xffffff) == 0; }

// The picture equals the fixture; otherwise the picture is kept in the build's
// graph-actual folder and a map shows the differences ('+' black instead of white, '-' white
// instead of black).
void Expect_Picture(const std::string& name) {
  QImage want(QString::fromStdString(Fixture(name)));
  ASSERT_FALSE(want.isNull()) << "no fixture " << Fixture(name);
  want = want.convertToFormat(QImage::Format_RGB32);
  QImage got = Surface_Image().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(got.size(), want.size()) << name;
  int wrong = 0;
  std::string map;
  for (int y = 0; y < got.height(); y++) {
    for (int x = 0; x < got.width(); x++) {
      QRgb a = got.pixel(x, y), b = want.pixel(x, y);
      bool odd = (a & 0xffffff) != 0 && (a & 0xffffff) != 0xffffff;
      if (a != b || odd) wrong++;
      map += odd ? '?' : a == b ? (Black(a) ? '#' : '.') : (Black(a) ? '+' : '-');
    }
    map += '\n';
  }
  if (wrong) {
    std::filesystem::create_directories(TAVRO_GRAPH_ACTUAL);
    std::string kept = std::string(TAVRO_GRAPH_ACTUAL) + "/" + name + ".png";
    got.save(QString::fromStdString(kept), "PNG");
    ADD_FAILURE() << name << ": " << wrong << " pixels differ (picture kept in " << kept << ")\n"
                  << map;
  }
}

std::string Read_File(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void Write_File(const std::string& name, const std::string& text) {
  std::ofstream f(name, std::ios::binary);
  f << text;
}

std::string Temp_Name(const char* base) {
  return (std::filesystem::temp_directory_path() /
          (std::string("tavro_graph_") + std::to_string(getpid()) + "_" + base))
      .string();
}

class Pictures : public ::testing::Test {
 protected:
  void SetUp() override { Start(64, 48); }
  void Start(int width, int height) {
    Fresh_Interpreter();
    graph_model = Graph_Model{};
    Surface_Install(width, height);
    Start_Graph();
  }
  void TearDown() override {
    for (const std::string& f : temps) std::remove(f.c_str());
  }
  std::string Temp(const char* base) {
    temps.push_back(Temp_Name(base));
    return temps.back();
  }
  std::vector<std::string> temps;
};

TEST_F(Pictures, LinesJoinWithoutGapsAndStopShortOfTheirEnd) {
  EXPECT_EQ(
      Program({"move(4, 44);", "draw(20, 44);", "draw(20, 30);", "draw(34, 44);", "move(40, 40);",
               "draw(50, 30);", "move(60, 10);", "draw(50, 10);", "move(60, 2);", "draw(60, 8);"}),
      "");
  Expect_Picture("lines");
}

TEST_F(Pictures, RectanglesHollowAndFilledAndThePenAtTheSecondCorner) {
  EXPECT_EQ(
      Program({"rectangle(4, 20, 40, 30);", "draw(20, 20);", "rectangle(26, 40, 30, 40, false);",
               "rectangle(0, 10, 0, 5);", "thickline(true);", "rectangle(46, 60, 40, 30, false);",
               "rectangle(46, 60, 24, 14);", "rectangle(26, 40, 12, 14, true);"}),
      "false;\n");
  Expect_Picture("rectangles");
}

TEST_F(Pictures, ThickLines) {
  EXPECT_EQ(Program({"thickline(true);", "move(4, 40);", "draw(30, 40);", "draw(30, 10);",
                     "thickline(false);", "move(40, 40);", "draw(60, 40);"}),
            "false;\ntrue;\n");
  Expect_Picture("thick");
}

TEST_F(Pictures, PointMarkersAndThePenAtThePoint) {
  EXPECT_EQ(
      Program({"point(10, 40, 0);", "point(20, 40, 3);", "point(34, 40, -3);", "move(48, 40);",
               "point(2);", "point(10, 20, 1);", "point(20, 20, -1);", "draw(40, 20);"}),
      "");
  Expect_Picture("points");
}

// The layer is drawn over the picture inverting it; drawing under it leaves it intact;
// erasing it restores the picture without it.
TEST_F(Pictures, TheErasableLayerDrawnAndErased) {
  EXPECT_EQ(
      Program({"move(4, 24);", "draw(60, 24);", "erasable(true);", "move(32, 44);", "draw(32, 4);",
               "erasable(false);", "move(4, 10);", "draw(60, 10);", "draw(60, 20);"}),
      "");
  Expect_Picture("erasable_shown");
  EXPECT_EQ(Program({"erasable();"}), "");
  Expect_Picture("erasable_erased");
  // Drawing the layer twice changes nothing.
  QImage before = Surface_Image().copy();
  draw_erasable();
  draw_erasable();
  EXPECT_EQ(Surface_Image(), before);
}

// A thick filled rectangle in the layer: fill and outline invert each pixel once.
TEST_F(Pictures, AThickFilledRectangleInTheLayer) {
  EXPECT_EQ(Program({"rectangle(10, 30, 40, 20, false);", "erasable(true);", "thickline(true);",
                     "rectangle(20, 40, 30, 10, false);"}),
            "false;\n");
  Expect_Picture("erasable_box_shown");
  EXPECT_EQ(Program({"erasable();"}), "");
  Expect_Picture("erasable_box_erased");
}

// Hiding an object repaints without it; showing it again draws it back; the pen stays
// where the current object left it.
TEST_F(Pictures, ObjectsHiddenAndShown) {
  EXPECT_EQ(Program({"move(4, 40);", "draw(20, 40);", "n := new_object();", "move(4, 30);",
                     "draw(20, 30);", "m := new_object();", "move(4, 20);", "draw(20, 20);",
                     "[n, m];", "del_object(1);", "del_object(0);"}),
            "[1, 2];\n");
  Expect_Picture("objects_hidden");
  EXPECT_EQ(Program({"add_object(1);", "draw(30, 20);", "where_am_I();"}), "[30.000, 20.000];\n");
  Expect_Picture("objects_shown");
  // Hiding the current object leaves the pen where it is, not where object 1 ends.
  EXPECT_EQ(Program({"del_object(m);", "where_am_I();"}), "[30.000, 20.000];\n");
}

// The pen keeps its user position across scale, and the picture is redrawn at the new
// scale; an improper scale changes nothing.
TEST_F(Pictures, ScaleKeepsThePenAndRedrawsThePicture) {
  EXPECT_EQ(Program({"move(8, 12);", "draw(24, 12);", "where_am_I();", "scale(0, 32, 0, 24);",
                     "where_am_I();", "draw(24, 4);", "scale(1, 0, 0, 1);", "where_am_I();",
                     "resolution();"}),
            "[24.000, 12.000];\n[24.000, 12.000];\n\n"
            "!Error: Attempt to set improper scale\n[24.000, 4.000];\n[0.500, 0.500];\n");
  Expect_Picture("scale");
}

TEST_F(Pictures, TextAtThePenAndAtAPoint) {
  EXPECT_EQ(Program({"move(2, 40);", "textout(\"Ab\");", "textout(\"g\");",
                     "textout(2, 20, \"x=1\");", "where_am_I();"}),
            "[20.000, 20.000];\n");
  Expect_Picture("text");
}

// The title goes 5 % from the left and 10 % below the top of the user window, and the
// pen returns.
TEST_F(Pictures, TitleWindow) {
  Start(120, 80);
  EXPECT_EQ(
      Program({"scale(0, 10, 0, 10);", "move(5, 5);", "title_window(\"Hi\");", "where_am_I();"}),
      "[5.000, 5.000];\n");
  Expect_Picture("title");
}

// The example picture of the file format, line for line; loaded into a fresh model it
// draws the same picture.
TEST_F(Pictures, SavedAndLoadedAgain) {
  std::string file = Temp("example.grf");
  EXPECT_EQ(Program({"move(10, 20);", "draw(30, 40);", "save_graph(\"" + file + "\");"}), "");
  EXPECT_EQ(Read_File(file), "2 1\n4 1\n2 1\n1 0 0\n1 10 20\n0 30 40\n2 1\n");
  Expect_Picture("example");
  Start_Graph();
  Graph_Repaint();
  EXPECT_EQ(Program({"load_graph(\"" + file + "\");"}), "");
  Expect_Picture("example");
}

// Every kind of action survives the file; hidden objects and the erasable layer's
// inversions do not (the layer's records join the current object).
TEST_F(Pictures, EveryKindThroughAFile) {
  std::string file = Temp("kinds.grf");
  EXPECT_EQ(
      Program({"point(10, 40, 0);", "point(20, 40, 3);", "point(34, 40, -3);",
               "rectangle(4, 20, 30, 20, false);", "thickline(true);", "rectangle(26, 40, 30, 20);",
               "x := char_mult(2.5);", "move(44, 30);", "textout(\"ab\");", "n := new_object();",
               "draw(60, 4);", "del_object(n);", "save_graph(\"" + file + "\");"}),
      "false;\n");
  EXPECT_EQ(Read_File(file),
            "2 1\n4 1\n2 1\n1 0 0\n5 10 40 0\n5 20 40 3\n5 34 40 -3\n6 4 20 0\n7 20 30\n"
            "2 2\n6 26 20 1\n7 40 30\n4 2.5\n1 44 30\n3 `ab`\n2 1\n");
  QImage drawn = Surface_Image().copy();
  Start_Graph();
  Graph_Repaint();
  EXPECT_EQ(Program({"load_graph(\"" + file + "\");", "char_mult(1);"}), "2.500;\n");
  EXPECT_EQ(Surface_Image(), drawn);
}

TEST_F(Pictures, ReadingStopsQuietlyWhereNoKindCanBeRead) {
  struct Row {
    std::string text;
    size_t loaded;                   // actions of object 0 after the four it begins with
    std::vector<std::string> texts;  // the texts among them
  } rows[] = {
      {"", 0, {}},
      {"0 10 10\nxyz\n0 20 20\n", 1, {}},
      {"  0 10 10   1 5 5\n\n", 2, {}},
      {"3 `a`b`\n0 1 1\n", 1, {"a"}},  // the text ends at its first backquote
      {"3 ``\n3 `two\nlines`\n", 2, {"", "two\nlines"}},
      {"2 2.5\n0 1 1\n", 1, {}},  // ".5" is no kind
  };
  std::string file = Temp("quiet.grf");
  for (const Row& r : rows) {
    Start_Graph();
    Write_File(file, r.text);
    EXPECT_EQ(Program({"load_graph(\"" + file + "\");"}), "") << r.text;
    const std::vector<ACTS>& acts = graph_model.Objects[0].acts;
    ASSERT_EQ(acts.size(), 4 + r.loaded) << r.text;
    std::vector<std::string> texts;
    for (size_t i = 4; i < acts.size(); i++)
      if (acts[i].do_it == Atext) texts.push_back(acts[i].str);
    EXPECT_EQ(texts, r.texts) << r.text;
  }
}

// A damaged file ends the load with an error; the records before the damage stay, and no
// rectangle is drawn from a missing corner.
TEST_F(Pictures, DamagedFilesAreRefused) {
  struct Row {
    std::string text;
    size_t loaded;
  } rows[] = {
      {"0 10 10\n9 1 1\n0 20 20\n", 1},
      {"-1 0 0\n", 0},
      {"99999999999999999999 0 0\n", 0},
      {"6 1 1 1\n0 5 5\n", 0},
      {"0 3 3\n6 1 1 1\n", 1},
      {"7 1 1\n", 0},
      {"6 1 1 1\n6 2 2 1\n7 3 3\n", 0},
      {"3 `" + std::string(70000, 'x') + "`\n", 0},
      {"0 1 1\n3 `no end\n", 1},
      {"2 99999\n", 0},
      {"0 1\n", 0},
      {"5 1 1\n", 0},
      {"0 1 1\n4\n", 1},
  };
  std::string file = Temp("damaged.grf");
  for (const Row& r : rows) {
    Start_Graph();
    Graph_Repaint();
    Write_File(file, r.text);
    std::string line = "load_graph(\"" + file + "\");";
    EXPECT_EQ(Program({line}), "\n!Error: load_graph: damaged file\n") << r.text.substr(0, 40);
    EXPECT_EQ(graph_model.Objects[0].acts.size(), 4 + r.loaded) << r.text.substr(0, 40);
    for (const ACTS& a : graph_model.Objects[0].acts) EXPECT_NE(a.do_it, Arect1);
  }
  // A rectangle begun and not finished drew nothing.
  Start_Graph();
  Graph_Repaint();
  QImage blank = Surface_Image().copy();
  Write_File(file, "6 10 10 0\n0 5 5\n");
  Program({"load_graph(\"" + file + "\");"});
  EXPECT_EQ(Surface_Image(), blank);
}

TEST_F(Pictures, FilesThatCannotBeOpened) {
  std::string dir = Temp("dir");
  std::filesystem::create_directory(dir);
  std::string missing = dir + "/none/x.grf";
  EXPECT_EQ(Program({"save_graph(\"" + missing + "\");"}),
            "\n!Error: save_graph: could not open file\n");
  EXPECT_EQ(Program({"load_graph(\"" + missing + "\");"}),
            "\n!Error: load_graph: could not open file\n");
  EXPECT_EQ(Program({"load_graph(\"" + dir + "\");"}),
            "\n!Error: load_graph: could not open file\n");
  std::filesystem::remove(dir);
}

// An empty name asks the host's file dialog; a cancelled dialog does nothing.
TEST_F(Pictures, AnEmptyNameAsksTheFileDialog) {
  static std::string chosen, asked;
  static File_Choice answer;
  host.graph.file_dialog = [](bool save, const char* title, char* name, int32_t size) {
    asked += std::string(save ? "save " : "load ") + title + ";";
    snprintf(name, static_cast<size_t>(size), "%s", chosen.c_str());
    return answer;
  };
  chosen = Temp("dialog.grf");
  answer = File_Choice::chosen;
  EXPECT_EQ(Program({"move(3, 4);", "save_graph(\"\");", "load_graph(\"\");"}), "");
  EXPECT_EQ(asked, "save Save graph;load Load graph;");
  EXPECT_EQ(Read_File(chosen), "2 1\n4 1\n2 1\n1 0 0\n1 3 4\n2 1\n");
  EXPECT_EQ(graph_model.Objects[0].acts.size(), 11u);
  std::remove(chosen.c_str());
  answer = File_Choice::cancelled;
  EXPECT_EQ(Program({"save_graph(\"\");", "load_graph(\"\");"}), "");
  EXPECT_FALSE(std::filesystem::exists(chosen));
  EXPECT_EQ(graph_model.Objects[0].acts.size(), 11u);
}

// get_coord: the picked pixel in user coordinates, and the key; Enter reads as newline.
TEST_F(Pictures, GetCoordThroughTheHostsPick) {
  Start(100, 100);
  static int calls;
  static int key;
  host.graph.pick = [](int32_t* x, int32_t* y, int* k) {
    calls++;
    EXPECT_EQ(graph_model.Cross_On, 1);
    *x = 25;  // user (2.5, 3) under scale(0, 10, 0, 10)
    *y = 70;
    *k = key;
    return Pick_Result::picked;
  };
  key = 'a';
  EXPECT_EQ(Program({"scale(0, 10, 0, 10);", "get_coord();"}), "[2.500, 3.000, \"a\"];\n");
  // The tuple has the default origin; Enter is a newline.
  key = 13;
  store.def_orig = 0;
  EXPECT_EQ(Program({"p := get_coord();", "p(2) = \"\\n\";"}), "true;\n");
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(graph_model.Cross_On, 0);
}

// The delay asks the host for the time in whole milliseconds; nothing for none.
TEST_F(Pictures, DelayWaitsThroughTheHost) {
  static std::vector<int32_t> waits;
  host.graph.delay = [](int32_t ms) { waits.push_back(ms); };
  EXPECT_EQ(Program({"delay(1.5);", "delay(3/4);", "delay(0);", "delay(-2);", "delay(0.0004);",
                     "delay(1.0e20);", "delay(10**30);"}),
            "");
  EXPECT_EQ(waits, (std::vector<int32_t>{1500, 750, INT32_MAX, INT32_MAX}));
}

// An interrupt during the delay ends the run at once.
TEST_F(Pictures, AnInterruptEndsTheDelay) {
  host.graph.delay = [](int32_t) { interrupt_state.BreakOutOfProcessing = Break_Interrupt; };
  EXPECT_EQ(Program({"delay(5); 1;"}), "\nINTERRUPT\n");
}

// Out of graphics space: the picture is discarded, the error reported, and drawing goes on.
TEST_F(Pictures, OutOfGraphicsSpace) {
  graph_model.space_limit = 2000;
  EXPECT_EQ(Program({"for i in [1 .. 100] do draw(i, i); end;", "draw(5, 5);"}),
            "\n*** for i in [1 .. 100] do draw(i, i); end;\n\n!Error: Out of graphics space\n");
  EXPECT_EQ(graph_model.Objects.size(), 1u);
  EXPECT_EQ(graph_model.Objects[0].acts.size(), 5u);
  EXPECT_LE(graph_model.space_used, graph_model.space_limit);
  for (int i = 0; i < 3; i++) EXPECT_EQ(Program({"new_object();"}), std::to_string(i + 1) + ";\n");
}

// No room even for the fresh picture is fatal.
TEST_F(Pictures, NoRoomForAFreshPictureEndsTheProgram) {
  graph_model.space_limit = 100;
  Feed_Lines({"clear_screen();\n"});
  try {
    Execute_TAVRO_Line();
    ADD_FAILURE() << "the program went on";
  } catch (const Program_Exit& e) {
    EXPECT_EQ(e.status, 1);
  }
  EXPECT_NE(Captured().find("\n!Fatal: No free memory for graphics\n"), std::string::npos)
      << Captured();
}

}  // namespace
