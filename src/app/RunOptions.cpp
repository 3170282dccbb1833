/*
 * Parses the program's own option words out of a parameter list into a TRunOptions record.
 * ExtractRunOptions walks the parameters: SplitOption splits each dash word into a name and an
 * optional inline value, and FindOption looks the name up in the rule table. TakeOption then takes
 * the value, either after "=" or as the next word, and calls the rule's Apply, which checks it
 * through IntegerValue, ChoiceValue or WindowIdValue and writes the record. Words that no rule
 * knows stay in the parameters in their order, and each option taken is copied as written into
 * Words.
 */
#include "app/RunOptions.h"

#include <charconv>

#include "app/FramePacer.h"

namespace emberhall {

namespace {

// One option word ("--clock" or "--clock=24"), split.
struct TOptionWord {
  std::string Name;    // lower case, without the dashes
  std::string Given;   // as written, without "=value", for messages
  std::string Value;
  bool HasValue = false;
};

// "-name" or "--name", "=value" optional. Anything else (switches, numbers) is no option.
bool SplitOption(const std::string& Param, TOptionWord& Word) {
  // "/s" and "5" get 0 dashes and are no option; "-5" is split, but its name "5" matches no rule,
  // so it stays in the parameters.
  const size_t dashes = Param.rfind("--", 0) == 0 ? 2 : Param.rfind('-', 0) == 0 ? 1 : 0;
  if (dashes == 0) return false;
  // With no "=", eq is npos and Given is the whole word; "--Clock=24" gives Given "--Clock", Name
  // "clock" and Value "24".
  const size_t eq = Param.find('=');
  Word.Given = Param.substr(0, eq);
  Word.Name = LowerCase(Word.Given.substr(dashes));
  Word.HasValue = eq != std::string::npos;
  Word.Value = Word.HasValue ? Param.substr(eq + 1) : std::string();
  return true;
}

// Only digits pass, so a sign, a blank, a "0x" prefix or the empty string fails.
bool IsDecimal(std::string_view Text) {
  return !Text.empty() && Text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The digit test refuses a sign, a failed conversion catches a number too large, and both get the
// same message with the range.
int32_t IntegerValue(const std::string& Text, const std::string& Option, int32_t Min, int32_t Max) {
  int32_t value = 0;
  if (!IsDecimal(Text) || !TryStrToInt(Text, value) || value < Min || value > Max)
    throw EUsageError(Option + " needs a number from " + std::to_string(Min) + " to " + std::to_string(Max) +
                      ", not '" + Text + "'");
  return value;
}

// The index of Text (any letter case) in Words, which the message lists.
int32_t ChoiceValue(const std::string& Text, const std::string& Option, const std::vector<const char*>& Words) {
  // The list is built while searching: "vee", then ", rectangular", then " or cylindrical" before
  // the last word; it is used only when nothing matched.
  std::string list;
  for (size_t i = 0; i < Words.size(); ++i) {
    if (SameText(Text, Words[i])) return static_cast<int32_t>(i);
    list += (i ? (i + 1 == Words.size() ? " or " : ", ") : "") + std::string(Words[i]);
  }
  throw EUsageError(Option + " needs " + list + ", not '" + Text + "'");
}

void SetHackWindow(TRunOptions& Options, THackWindow Window, HWND Id) {
  // Repeating the same window option with the same id passes, so "-root -root" is accepted, while
  // "-root -window" throws.
  if (Options.HackWindow != hwNone && (Options.HackWindow != Window || Options.WindowId != Id))
    throw EUsageError("only one of -root, -window-id and -window can be given");
  Options.HackWindow = Window;
  Options.WindowId = Id;
}

HWND WindowIdValue(const std::string& Text, const std::string& Option) {
  HWND id = 0;
  // TryParseWindowId also refuses 0, so "-window-id 0" is an error.
  if (!TryParseWindowId(Text, id))
    throw EUsageError(Option + " needs a window id (decimal, or hexadecimal with 0x), not '" + Text + "'");
  return id;
}

// An option of this program: its name, what its value must be ("" for none),
// and how the value goes into the record.
struct TOptionRule {
  const char* Name;
  const char* Needs;
  void (*Apply)(TRunOptions& Options, const std::string& Option, const std::string& Value);
};

// Each word's position is the index stored in the record (0 vee, 1 rectangular, 2 cylindrical), so
// the order must not change.
const std::vector<const char*> FireplaceWords = {"vee", "rectangular", "cylindrical"};
const std::vector<const char*> ColorWords = {"red", "orange", "yellow"};
const std::vector<const char*> ClockWords = {"none", "24", "12"};
const std::vector<const char*> BackendWords = {"x11", "wayland"};

// An empty Needs marks an option that takes no value; for the others, Needs is the text of the
// message for a missing value.
const TOptionRule OptionRules[] = {
    {"root", "", [](TRunOptions& o, const std::string&, const std::string&) { SetHackWindow(o, hwRoot, 0); }},
    {"window", "", [](TRunOptions& o, const std::string&, const std::string&) { SetHackWindow(o, hwOwnWindow, 0); }},
    {"window-id", "a window id (decimal, or hexadecimal with 0x)",
     [](TRunOptions& o, const std::string& opt, const std::string& v) {
       SetHackWindow(o, hwWindowId, WindowIdValue(v, opt));
     }},
    {"fps", "", [](TRunOptions& o, const std::string&, const std::string&) { o.ShowFPS = true; }},
    {"fps-limit", "a number from 0 to 1000",
     [](TRunOptions& o, const std::string& opt, const std::string& v) {
       o.FrameRateLimit = IntegerValue(v, opt, 0, TFramePacer::MaxLimit);
     }},
    {"fireplace", "vee, rectangular or cylindrical",
     [](TRunOptions& o, const std::string& opt, const std::string& v) {
       o.FireplaceIndex = ChoiceValue(v, opt, FireplaceWords);
     }},
    {"flame-color", "red, orange or yellow",
     [](TRunOptions& o, const std::string& opt, const std::string& v) {
       o.FlameColorIndex = ChoiceValue(v, opt, ColorWords);
     }},
    {"flame-width", "a number from 50 to 100",
     [](TRunOptions& o, const std::string& opt, const std::string& v) {
       o.FlameWidthPercent = IntegerValue(v, opt, 50, 100);
     }},
    {"flame-decay", "a number from 1 to 5",
     [](TRunOptions& o, const std::string& opt, const std::string& v) { o.FlameDecay = IntegerValue(v, opt, 1, 5); }},
    {"clock", "none, 24 or 12",
     [](TRunOptions& o, const std::string& opt, const std::string& v) { o.ClockMode = ChoiceValue(v, opt, ClockWords); }},
    {"backend", "x11 or wayland",
     [](TRunOptions& o, const std::string& opt, const std::string& v) {
       // The table's spelling is stored, so "--backend X11" gives "x11".
       o.Backend = BackendWords[static_cast<size_t>(ChoiceValue(v, opt, BackendWords))];
     }},
    {"sound", "", [](TRunOptions& o, const std::string&, const std::string&) { o.CrackleSound = true; }},
    {"no-sound", "", [](TRunOptions& o, const std::string&, const std::string&) { o.CrackleSound = false; }},
    {"firelight", "", [](TRunOptions& o, const std::string&, const std::string&) { o.Firelight = true; }},
    {"no-firelight", "", [](TRunOptions& o, const std::string&, const std::string&) { o.Firelight = false; }},
    {"logs", "", [](TRunOptions& o, const std::string&, const std::string&) { o.Logs = true; }},
    {"no-logs", "", [](TRunOptions& o, const std::string&, const std::string&) { o.Logs = false; }},
    {"sparks", "", [](TRunOptions& o, const std::string&, const std::string&) { o.Sparks = true; }},
    {"no-sparks", "", [](TRunOptions& o, const std::string&, const std::string&) { o.Sparks = false; }},
};

// Exact match against the lower-case table names; Name is already lower case, so "--FPS" finds
// "fps".
const TOptionRule* FindOption(const std::string& Name) {
  for (const TOptionRule& rule : OptionRules)
    if (Name == rule.Name) return &rule;
  return nullptr;
}

// Takes the option at Params[i] (and its value word), advancing i past what it used.
void TakeOption(const TOptionRule& Rule, const TOptionWord& Word, const std::vector<std::string>& Params, size_t& i,
                TRunOptions& Options) {
  // An option takes a value only when its rule's Needs is non-empty.
  const bool takesValue = *Rule.Needs != '\0';
  // The option word is recorded before any check, as written.
  Options.Words.push_back(Params[i]);
  if (!takesValue) {
    // "--fps 30" once meant a frame-rate limit; refuse it rather than drop the number unseen.
    const bool oldFrameLimit = Word.Name == "fps" && i + 1 < Params.size() && IsDecimal(Params[i + 1]);
    if (Word.HasValue || oldFrameLimit)
      throw EUsageError(Word.Given + " takes no value" +
                        (Word.Name == "fps" ? std::string(" (the frame-rate limit is --fps-limit N)") : ""));
    Rule.Apply(Options, Word.Given, "");
    return;
  }
  // Only the missing last word throws here; with a next word present, it is taken whatever it is,
  // so "--clock --fps" hands "--fps" to ChoiceValue, which refuses it.
  if (!Word.HasValue && i + 1 >= Params.size()) throw EUsageError(Word.Given + " needs " + Rule.Needs);
  // Advancing i here makes the caller's loop skip the value word.
  if (!Word.HasValue) Options.Words.push_back(Params[++i]);
  // "--clock=" has a value that is empty, and the rule's check refuses it.
  Rule.Apply(Options, Word.Given, Word.HasValue ? Word.Value : Params[i]);
}

}  // namespace

void ResolveDaemonWindow(TRunOptions& Options, const char* Value) {
  // Only -root reads the daemon's window; a null or empty Value leaves WindowId at 0.
  if (Options.HackWindow != hwRoot || !Value || !*Value) return;
  if (!TryParseWindowId(Value, Options.WindowId))
    throw EUsageError(std::string("-root: XSCREENSAVER_WINDOW needs a window id (decimal, or hexadecimal with 0x), not '") +
                      Value + "'");
}

bool TryParseWindowId(std::string_view Text, HWND& Window) {
  int base = 10;
  // Needs at least one digit after "0x": "0x" alone falls to the decimal test and fails.
  if (Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X')) {
    Text.remove_prefix(2);
    base = 16;
    if (Text.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) return false;
  } else if (!IsDecimal(Text)) {
    return false;
  }
  uint32_t value = 0;
  const auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), value, base);
  // Too large a number fails with an out-of-range error, and 0 is refused; "0x1F" gives 31.
  if (ec != std::errc() || end != Text.data() + Text.size() || value == 0) return false;
  Window = value;
  return true;
}

TRunOptions ExtractRunOptions(std::vector<std::string>& Params) {
  TRunOptions options;
  std::vector<std::string> rest;
  // TakeOption may advance i past a value word, so the loop cannot use a range-for.
  for (size_t i = 0; i < Params.size(); ++i) {
    TOptionWord word;
    const TOptionRule* rule = SplitOption(Params[i], word) ? FindOption(word.Name) : nullptr;
    if (rule)
      TakeOption(*rule, word, Params, i, options);
    else
      rest.push_back(Params[i]);
  }
  // The remaining words keep their order, for the screensaver switches.
  Params = std::move(rest);
  return options;
}

TRunOptions& RunOptions() {
  // One record for the whole process, built on the first call.
  static TRunOptions options;
  return options;
}

std::string UsageText(const std::string& ProgramName) {
  // "usage: " plus the name plus one blank is the name's length plus 8; for "fire", 12 blanks put
  // the next line under the first "[".
  const std::string indent(ProgramName.size() + 8, ' ');  // under the first "["
  return "usage: " + ProgramName + " [/s | /p <window> | /c | /a] [options]\n" + indent +
         "-root | -window-id <window> | -window [options]\n"
         "options: --fps  --fps-limit <0..1000, 0 = no limit>  --fireplace vee|rectangular|cylindrical\n"
         "         --flame-color red|orange|yellow  --flame-width <50..100>  --flame-decay <1..5>\n"
         "         --clock none|24|12  --sound | --no-sound  --firelight | --no-firelight\n"
         "         --logs | --no-logs  --sparks | --no-sparks  --backend x11|wayland";
}

}  // namespace emberhall
