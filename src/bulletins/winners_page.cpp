// The winners bulletin as a web page: the ANSI winners bulletin read back and shown as its
// reader sees it, its colour sequences turned into spans of fixed colour classes; other
// sequences and control bytes are left out, and its text is escaped like all page text.
#include "bulletins/winners_page.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bulletins/bulletin_failure.h"
#include "bulletins/web_page.h"
#include "platform/text_file.h"
#include "session/config.h"
#include "terminal/status_screen.h"
#include "ui/screen_kit.h"

namespace kx {
namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr int kWhite = 7;

// The classes of the eight colours, bright (bold) and dim.
constexpr const char* kBright[8] = {"black", "red",     "green", "yellow",
                                    "blue",  "magenta", "cyan",  "white"};
constexpr const char* kDim[8] = {"dim black", "dim red",     "dim green", "dim yellow",
                                 "dim blue",  "dim magenta", "dim cyan",  "dim white"};

// The attribute the bulletin has set, and whether a span of it is open in the page.
struct Attribute {
  bool bold = false;
  int colour = kWhite;
  bool spanOpen = false;
};

void EndRun(std::string& page, Attribute& attribute) {
  if (attribute.spanOpen) CloseSpan(page);
  attribute.spanOpen = false;
}

// Carries out the numbers of one "ESC [ ... m": 0 resets, 1 and 22 set and clear bold, 30 to 37
// and 39 choose the colour; the others (blinking, backgrounds) are not shown.
void SelectGraphics(std::string& page, Attribute& attribute, const std::string& numbers) {
  EndRun(page, attribute);
  const char* p = numbers.c_str();
  for (;;) {
    char* end = nullptr;
    long number = std::strtol(p, &end, 10);
    if (number == 0) {
      attribute.bold = false;
      attribute.colour = kWhite;
    } else if (number == 1) {
      attribute.bold = true;
    } else if (number == 22) {
      attribute.bold = false;
    } else if (number >= 30 && number <= 37) {
      attribute.colour = static_cast<int>(number - 30);
    } else if (number == 39) {
      attribute.colour = kWhite;
    }
    p = std::strchr(end, ';');
    if (!p) break;
    ++p;
  }
}

// Reads the escape sequence that starts at `at` (at the ESC) and returns the position after it.
std::size_t TakeSequence(std::string& page, Attribute& attribute, const std::string& text,
                         std::size_t at) {
  std::size_t p = at + 1;
  if (p >= text.size() || text[p] != '[') return p;
  ++p;
  std::size_t numbersStart = p;
  while (p < text.size() && text[p] >= 0x20 && text[p] <= 0x3F) ++p;
  if (p >= text.size()) return p;
  std::string numbers = text.substr(numbersStart, p - numbersStart);
  bool plain = numbers.find_first_not_of("0123456789;") == std::string::npos;
  if (text[p] == 'm' && plain) SelectGraphics(page, attribute, numbers);
  return p + 1;
}

// The bulletin's text with its line ends as "\n"; false when it cannot be read whole.
bool ReadBulletin(const char* fileName, std::string& text) {
  platform::TextFile file;
  if (!platform::OpenText(file, fileName, platform::OpenMode::kRead)) return false;
  char line[kTextBufferSize];
  while (platform::ReadTextLine(file, line, sizeof line)) text += line;
  return platform::CloseText(file);
}

}  // namespace

std::string WinnersPageText(const std::string& bulletin) {
  std::string page;
  BeginPage(page, "Kultivax Winners");
  Attribute attribute;
  for (std::size_t at = 0; at < bulletin.size();) {
    unsigned char byte = static_cast<unsigned char>(bulletin[at]);
    if (byte == kEsc) {
      at = TakeSequence(page, attribute, bulletin, at);
      continue;
    }
    if (byte == '\n') {
      EndRun(page, attribute);
      page += '\n';
    } else if (byte >= 0x20) {
      if (!attribute.spanOpen) {
        OpenSpan(page, (attribute.bold ? kBright : kDim)[attribute.colour]);
        attribute.spanOpen = true;
      }
      AppendText(page, &bulletin[at], 1);
    }
    ++at;
  }
  EndRun(page, attribute);
  EndPage(page);
  return page;
}

void WinnersPage() {
  ShowActivity("Web Winners", nullptr);
  char bulletinName[sizeof doorConfig.winnersBase + 8];
  std::snprintf(bulletinName, sizeof bulletinName, "%.*s.SCR",
                static_cast<int>(sizeof doorConfig.winnersBase - 1), doorConfig.winnersBase);
  std::string bulletin;
  if (!ReadBulletin(bulletinName, bulletin)) {
    BulletinFailed("WinnersPage", "read", bulletinName);
    return;
  }
  PageFiles files = PageFilesOf(doorConfig.winnersBase, sizeof doorConfig.winnersBase);
  PageWrite written = WritePage(files, WinnersPageText(bulletin));
  if (written == PageWrite::kCannotOpen) BulletinFailed("WinnersPage", "open", files.page);
  if (written == PageWrite::kCannotWrite) BulletinFailed("WinnersPage", "write", files.page);
}

}  // namespace kx
