// The winners bulletin as a web page: the ANSI winners bulletin read back and shown as its
// reader sees it (see ansi_page.h).
#include "bulletins/winners_page.h"

#include <cstdio>

#include "bulletins/ansi_page.h"
#include "bulletins/bulletin_failure.h"
#include "bulletins/web_page.h"
#include "platform/text_file.h"
#include "session/config.h"
#include "terminal/status_screen.h"
#include "ui/screen_kit.h"

namespace kx {
namespace {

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
  return AnsiBulletinPage("Kultivax Winners", bulletin);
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
