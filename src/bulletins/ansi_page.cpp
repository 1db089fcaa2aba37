// An ANSI bulletin as a web page: its colour sequences become spans of fixed colour classes, the
// bold ones bright and the others dim, as a PC's text screen shows them.
#include "bulletins/ansi_page.h"

#include <cstdlib>
#include <cstring>

#include "bulletins/web_page.h"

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

}  // namespace

std::string AnsiBulletinPage(const char* heading, const std::string& bulletin) {
  std::string page;
  BeginPage(page, heading);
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

}  // namespace kx
