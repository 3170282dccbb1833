/*
 * Tests how the program's own options are taken out of the command line. ExtractRunOptions removes
 * the words it recognises from the parameter list, leaves the screen saver switches in place, and
 * fills a TRunOptions record or throws EUsageError with an exact message. Helpers turn a record
 * into one comparable line and read attributes from XML tags. Other tests check how
 * ResolveDaemonWindow reads the daemon's window value, that the usage text names every option,
 * that every argument the packaged settings description can produce is accepted, and that every
 * fuzz corpus input parses.
 */
#include "app/RunOptions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "support/TestSupport.h"

using namespace emberhall;

namespace emberhall {
// Declared here so the test can call the fuzz target's entry directly; the test expects true for
// each corpus input.
bool ParseRunOptionBytes(const uint8_t* Data, size_t Size);  // fuzz/RunOptionsTarget.cpp
}

namespace {

// The fields of a record that differ from "nothing given", as one line.
std::string Describe(const TRunOptions& o) {
  // Parts appear in a fixed order, and a negative FrameRateLimit or an empty optional counts as
  // not given. A record with root and the frame rate on reads "root fps=on", and an empty record
  // gives "".
  std::string s;
  // A space goes only between parts, never before the first.
  auto add = [&](const std::string& part) { s += (s.empty() ? "" : " ") + part; };
  if (o.FrameRateLimit >= 0) add("limit=" + std::to_string(o.FrameRateLimit));
  if (o.HackWindow == hwRoot) add("root");
  if (o.HackWindow == hwOwnWindow) add("window");
  if (o.HackWindow == hwWindowId) add("id=" + std::to_string(o.WindowId));
  if (o.ShowFPS) add(std::string("fps=") + (*o.ShowFPS ? "on" : "off"));
  if (o.FireplaceIndex) add("fireplace=" + std::to_string(*o.FireplaceIndex));
  if (o.FlameColorIndex) add("color=" + std::to_string(*o.FlameColorIndex));
  if (o.FlameWidthPercent) add("width=" + std::to_string(*o.FlameWidthPercent));
  if (o.FlameDecay) add("decay=" + std::to_string(*o.FlameDecay));
  if (o.ClockMode) add("clock=" + std::to_string(*o.ClockMode));
  if (o.CrackleSound) add(std::string("sound=") + (*o.CrackleSound ? "on" : "off"));
  if (o.Firelight) add(std::string("firelight=") + (*o.Firelight ? "on" : "off"));
  if (o.Logs) add(std::string("logs=") + (*o.Logs ? "on" : "off"));
  if (o.Sparks) add(std::string("sparks=") + (*o.Sparks ? "on" : "off"));
  if (!o.Backend.empty()) add("backend=" + o.Backend);
  return s;
}

// Splits on any whitespace; an empty line gives no words.
std::vector<std::string> Words(const std::string& Line) {
  std::istringstream in(Line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The name="value" pairs of one XML tag.
std::map<std::string, std::string> Attributes(const std::string& Tag) {
  // Each =" marks one pair. The name starts after the last blank before it, and when there is
  // none, find_last_of gives npos and npos + 1 is 0, the start of the tag. Example: `number id="w"
  // arg="--flame-width %"` gives id → w and arg → --flame-width %. A value without a closing quote
  // ends the scan.
  std::map<std::string, std::string> attrs;
  for (size_t eq = Tag.find("=\""); eq != std::string::npos; eq = Tag.find("=\"", eq + 1)) {
    const size_t nameStart = Tag.find_last_of(" \n\t", eq) + 1;
    const size_t valueEnd = Tag.find('"', eq + 2);
    if (valueEnd == std::string::npos) break;
    attrs[Tag.substr(nameStart, eq - nameStart)] = Tag.substr(eq + 2, valueEnd - eq - 2);
    // The next search starts after the closing quote, so an =" inside a value is not taken for a
    // new pair.
    eq = valueEnd;
  }
  return attrs;
}

}  // namespace

TEST(RunOptions, OptionsAreTakenOutOfTheSwitchesWithTheirValues) {
  struct Case {
    const char* params;
    const char* rest;
    const char* record;  // Describe of the result, or the error message
    bool error = false;
  };
  // Notes on the cases: both one and two dashes are accepted. Names and choices ignore case.
  // Hexadecimal is taken only for window ids: 0x1A00003 is 27262979, and 4294967296 (2^32) is
  // refused. A repeated -root is allowed, but any two different window options, or two -window-id
  // options, are refused.
  const Case cases[] = {
      {"/s --fps-limit 30", "/s", "limit=30"},
      {"-fps-limit 0 /p 123", "/p 123", "limit=0"},
      {"--fps-limit=25 /s", "/s", "limit=25"},
      {"/c", "/c", ""},
      {"/s --fps-limit", "", "--fps-limit needs a number from 0 to 1000", true},
      {"/s --fps-limit fast", "", "--fps-limit needs a number from 0 to 1000, not 'fast'", true},
      {"/s -fps-limit -1", "", "-fps-limit needs a number from 0 to 1000, not '-1'", true},
      {"/s -fps-limit 1001", "", "-fps-limit needs a number from 0 to 1000, not '1001'", true},
      {"--fps-limit 0x3c", "", "--fps-limit needs a number from 0 to 1000, not '0x3c'", true},
      {"--fps-limit=", "", "--fps-limit needs a number from 0 to 1000, not ''", true},
      // Show the frame rate: a flag in both forms; a number after it is the old limit, refused.
      {"-root -fps", "", "root fps=on"},
      {"--FPS /s", "/s", "fps=on"},
      {"/s --fps 30", "", "--fps takes no value (the frame-rate limit is --fps-limit N)", true},
      {"--fps=30", "", "--fps takes no value (the frame-rate limit is --fps-limit N)", true},
      {"--root=1", "", "--root takes no value", true},
      // The windows of the daemons.
      {"--root", "", "root"},
      {"-window", "", "window"},
      {"-window-id 4711", "", "id=4711"},
      {"--window-id=0x1A00003", "", "id=27262979"},
      {"-window-id 0XfFfFfFfF", "", "id=4294967295"},
      {"-root -root", "", "root"},
      {"-window-id", "", "-window-id needs a window id (decimal, or hexadecimal with 0x)", true},
      {"-window-id 0", "", "-window-id needs a window id (decimal, or hexadecimal with 0x), not '0'", true},
      {"-window-id 0x", "", "-window-id needs a window id (decimal, or hexadecimal with 0x), not '0x'", true},
      {"-window-id 4294967296", "", "-window-id needs a window id (decimal, or hexadecimal with 0x), not '4294967296'",
       true},
      {"-window-id -12", "", "-window-id needs a window id (decimal, or hexadecimal with 0x), not '-12'", true},
      {"-window-id 0x12g", "", "-window-id needs a window id (decimal, or hexadecimal with 0x), not '0x12g'", true},
      {"-root -window", "", "only one of -root, -window-id and -window can be given", true},
      {"-window-id 5 -window-id 6", "", "only one of -root, -window-id and -window can be given", true},
      // The fireplace's settings; the last of a repeated option counts.
      {"--fireplace vee --flame-color yellow", "", "fireplace=0 color=2"},
      {"--fireplace=Cylindrical --flame-color=ORANGE", "", "fireplace=2 color=1"},
      {"--fireplace rectangular --fireplace vee", "", "fireplace=0"},
      {"--fireplace round", "", "--fireplace needs vee, rectangular or cylindrical, not 'round'", true},
      {"--flame-color", "", "--flame-color needs red, orange or yellow", true},
      {"--flame-color blue", "", "--flame-color needs red, orange or yellow, not 'blue'", true},
      {"--flame-width 50 --flame-decay 5", "", "width=50 decay=5"},
      {"--flame-width 100 --flame-decay 1", "", "width=100 decay=1"},
      {"--flame-width 49", "", "--flame-width needs a number from 50 to 100, not '49'", true},
      {"--flame-width 101", "", "--flame-width needs a number from 50 to 100, not '101'", true},
      {"--flame-decay 0", "", "--flame-decay needs a number from 1 to 5, not '0'", true},
      {"/s --backend Wayland", "/s", "backend=wayland"},
      {"--backend=x11 -root", "", "root backend=x11"},
      {"--backend mir", "", "--backend needs x11 or wayland, not 'mir'", true},
      // The living fire's parts; the last word counts.
      {"--no-firelight --no-logs --no-sparks /s", "/s", "firelight=off logs=off sparks=off"},
      {"--no-sparks --sparks -firelight", "", "firelight=on sparks=on"},
      {"--logs=1", "", "--logs takes no value", true},
      {"--flame-decay 2.5", "", "--flame-decay needs a number from 1 to 5, not '2.5'", true},
      {"--clock none", "", "clock=0"},
      {"--clock 24", "", "clock=1"},
      {"-clock 12", "", "clock=2"},  // taken as an option, not as the switch "C"
      {"--clock 6", "", "--clock needs none, 24 or 12, not '6'", true},
      {"-sound", "", "sound=on"},  // not the switch "S"
      {"--sound --no-sound", "", "sound=off"},
      {"--no-sound --sound /s", "/s", "sound=on"},
      // Not ours: left for the switches.
      {"/s -s -x --frobnicate 7 - --", "/s -s -x --frobnicate 7 - --", ""},
  };
  for (const Case& c : cases) {
    // ExtractRunOptions changes params in place, removing the words it takes.
    std::vector<std::string> params = Words(c.params);
    const size_t given = params.size();
    try {
      const TRunOptions options = ExtractRunOptions(params);
      EXPECT_FALSE(c.error) << c.params;
      EXPECT_EQ(params, Words(c.rest)) << c.params;
      EXPECT_EQ(Describe(options), c.record) << c.params;
      // Every word given either stays in params or is kept in options.Words, so nothing is
      // dropped.
      EXPECT_EQ(options.Words.size() + params.size(), given) << c.params;  // kept for a copy that takes the run
    } catch (const EUsageError& e) {
      EXPECT_TRUE(c.error) << c.params << ": " << e.what();
      // On the error cases the record column holds the exact message.
      EXPECT_STREQ(e.what(), c.record) << c.params;
    }
  }
}

TEST(RunOptions, TheDaemonNamesTheRootRunsWindowInItsEnvironment) {
  struct TCase {
    THackWindow Window;
    const char* Value;  // $XSCREENSAVER_WINDOW
    HWND Expected;      // 0 with Refused
    bool Refused;
  } cases[] = {
      {hwRoot, nullptr, 0, false},  // unset: the root window
      {hwRoot, "", 0, false},
      {hwRoot, "4194312", 4194312, false},
      {hwRoot, "0x400008", 0x400008, false},
      {hwRoot, "0X1a", 0x1a, false},
      {hwRoot, "0", 0, true},
      {hwRoot, "0x", 0, true},
      {hwRoot, "window", 0, true},
      {hwRoot, "-5", 0, true},
      {hwRoot, "0x100000000", 0, true},
      {hwWindowId, "junk", 77, false},  // only -root reads it
      {hwNone, "junk", 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Value ? c.Value : "(unset)");
    TRunOptions o;
    o.HackWindow = c.Window;
    // Id mode starts at 77, so a value left unchanged can be told apart from one reset to 0.
    o.WindowId = c.Window == hwWindowId ? 77 : 0;
    if (c.Refused) {
      // Refused values are 0, a bare 0x, words, negative numbers and values above 32 bits.
      EXPECT_THROW(ResolveDaemonWindow(o, c.Value), EUsageError);
      continue;
    }
    ResolveDaemonWindow(o, c.Value);
    EXPECT_EQ(o.WindowId, c.Expected);
  }
}

TEST(RunOptions, UsageTextNamesEveryOption) {
  // "-window " and "--fps " carry a trailing space so they cannot be matched only as the start of
  // "-window-id" or "--fps-limit".
  const std::string usage = UsageText("emberhall");
  for (const char* name : {"/s", "/p", "/c", "/a", "-root", "-window-id", "-window ", "--fps ", "--fps-limit",
                           "--fireplace vee|rectangular|cylindrical", "--flame-color red|orange|yellow",
                           "--flame-width <50..100>", "--flame-decay <1..5>", "--clock none|24|12", "--sound",
                           "--no-sound", "--no-firelight", "--no-logs", "--no-sparks", "--backend x11|wayland"})
    EXPECT_NE(usage.find(name), std::string::npos) << name;
}

// Every command line the XScreenSaver settings tool can build from the
// installed settings description is made of options the program knows.
TEST(RunOptions, EveryArgumentOfTheSettingsDescriptionIsAnOption) {
  // The path of the packaged description comes from the build.
  std::ifstream in(EMBERHALL_PACKAGING_DIR "/xscreensaver/emberhall.xml");
  ASSERT_TRUE(in) << "the settings description is missing";
  const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int arguments = 0;
  std::string all;
  // Every <...> tag is scanned; the tag name ends at a space, newline or slash, and only command,
  // number, boolean and option tags carry arguments.
  for (size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
    const size_t end = xml.find('>', at);
    ASSERT_NE(end, std::string::npos);
    const std::string tag = xml.substr(at + 1, end - at - 1);
    const std::string name = tag.substr(0, tag.find_first_of(" \n/"));
    if (name != "command" && name != "number" && name != "boolean" && name != "option") continue;
    const std::map<std::string, std::string> attrs = Attributes(tag);
    for (const char* key : {"arg", "arg-set", "arg-unset"}) {
      if (!attrs.count(key)) continue;
      const std::string arg = attrs.at(key);
      std::vector<std::string> lines = {arg};
      // For "--flame-width %" the low, high and default values each replace "%", giving three
      // command lines to check.
      const size_t percent = arg.find('%');
      if (percent != std::string::npos) {  // a number: its value goes in place of "%"
        lines.clear();
        for (const char* bound : {"low", "high", "default"}) {
          ASSERT_TRUE(attrs.count(bound)) << arg << " has no " << bound;
          lines.push_back(std::string(arg).replace(percent, 1, attrs.at(bound)));
        }
      }
      for (const std::string& line : lines) {
        std::vector<std::string> params = Words(line);
        EXPECT_NO_THROW(ExtractRunOptions(params)) << line;
        // An empty list means every word was taken as one of the program's options, and none was
        // left over as a switch.
        EXPECT_TRUE(params.empty()) << line << ": not an option of the program";
        all += " " + line;
        ++arguments;
      }
    }
  }
  EXPECT_GE(arguments, 27);  // the command, 3 choices of each of 3 lists, 3 values of each of 3 numbers, 2 check boxes, 2 choices of each of the 3 living fire lists
  std::vector<std::string> params = Words(all);  // everything at once, as a hand-edited line might be
  EXPECT_NO_THROW(ExtractRunOptions(params)) << all;
}

// Every command line of the options fuzz corpus is taken apart or refused
// cleanly, and what is taken keeps to its ranges and reads back the same.
TEST(FuzzCorpus, RunOptionsReplay) {
  // At least 8 files are required, so an empty or missing folder cannot pass without checking
  // anything.
  const auto inputs = test::ReadFolderFiles(EMBERHALL_FUZZ_CORPUS "/options");
  for (const test::TFolderFile& f : inputs) EXPECT_TRUE(ParseRunOptionBytes(f.Bytes.data(), f.Bytes.size())) << f.Path;
  EXPECT_GE(inputs.size(), 8u);
}
