// The frame of the door's web pages: one HTML5 file in UTF-8 with its style sheet inside and no
// script, font or other file to fetch, so a sysop can copy it anywhere. Every text that comes
// from the game, the drop file or the configuration reaches a page as text, never as markup.
#include "bulletins/web_page.h"

#include <cstdio>
#include <cstring>

#include "game/state.h"
#include "platform/cp437.h"
#include "platform/platform.h"
#include "session/config.h"

namespace kx {
namespace {

// The sixteen colours of a PC's text screen: bright for bold text (every colour the bulletins
// use), dim without it. The monospace fonts named first are those that draw code page 437's
// frames and blocks at the width of a letter, so the map keeps its columns.
constexpr const char* kStyle =
    "body{margin:0;background:#000;color:#fff}\n"
    "main{display:inline-block;padding:8px 16px 16px}\n"
    "h1,pre{margin:0;font:16px/normal \"DejaVu Sans Mono\",\"Liberation Mono\",\"Noto Sans "
    "Mono\",Menlo,Consolas,monospace}\n"
    "h1{color:#5ff;padding-bottom:1em}\n"
    ".black{color:#555}.red{color:#f55}.green{color:#5f5}.yellow{color:#ff5}\n"
    ".blue{color:#55f}.magenta{color:#f5f}.cyan,.grid{color:#5ff}.white{color:#fff}\n"
    ".dim{color:#aaa}.dim.black{color:#000}.dim.red{color:#a00}.dim.green{color:#0a0}\n"
    ".dim.yellow{color:#a50}.dim.blue{color:#00a}.dim.magenta{color:#a0a}.dim.cyan{color:#0aa}\n"
    ".dim.white{color:#aaa}\n";

bool Printable(unsigned char byte) {
  return byte >= 0x20 && byte != 0x7F;
}

// The BBS name as page text; empty when none of it can be shown.
std::string BbsNameText() {
  std::string name;
  AppendText(name, doorConfig.bbsName, sizeof doorConfig.bbsName);
  return name;
}

void AppendWrittenAt(std::string& page) {
  platform::CivilDate date = platform::Sys().clock->Today();
  platform::CivilTime time = platform::Sys().clock->TimeOfDayNow();
  char line[80];
  std::snprintf(line, sizeof line,
                "<meta name=\"date\" content=\"%04d-%02d-%02dT%02d:%02d:%02d\">\n",
                date.year % 10000, date.month % 100, date.day % 100, time.hour % 100,
                time.minute % 100, time.second % 100);
  page += line;
}

}  // namespace

std::size_t AppendText(std::string& page, const char* text, std::size_t size) {
  std::size_t shown = 0;
  for (std::size_t i = 0; i < size && text[i] != '\0'; ++i) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    if (!Printable(byte)) continue;
    ++shown;
    switch (byte) {
      case '<':
        page += "&lt;";
        break;
      case '>':
        page += "&gt;";
        break;
      case '&':
        page += "&amp;";
        break;
      case '"':
        page += "&quot;";
        break;
      case '\'':
        page += "&#39;";
        break;
      default: {
        char utf8[3];
        page.append(utf8, platform::Cp437ToUtf8(byte, utf8));
      }
    }
  }
  return shown;
}

std::size_t AppendText(std::string& page, const char* text) {
  return AppendText(page, text, std::strlen(text));
}

void AppendPadding(std::string& page, std::size_t shown, std::size_t width) {
  if (shown < width) page.append(width - shown, ' ');
}

void OpenSpan(std::string& page, const char* classes) {
  page += "<span class=\"";
  page += classes;
  page += "\">";
}

void CloseSpan(std::string& page) {
  page += "</span>";
}

void BeginPage(std::string& page, const char* heading) {
  std::string bbsName = BbsNameText();
  page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  page += "<meta name=\"generator\" content=\"Kultivax ";
  page += kRevisionText;
  page += "\">\n";
  AppendWrittenAt(page);
  page += "<title>";
  AppendText(page, heading);
  if (!bbsName.empty()) page += " - " + bbsName;
  page += "</title>\n<style>\n";
  page += kStyle;
  page += "</style>\n</head>\n<body>\n<main>\n";
  if (!bbsName.empty()) page += "<h1>" + bbsName + "</h1>\n";
  // A line end straight after the opening tag is dropped by every browser; this one is it.
  page += "<pre>\n";
}

void EndPage(std::string& page) {
  page += "</pre>\n</main>\n</body>\n</html>\n";
}

PageFiles PageFilesOf(const char* base, std::size_t baseSize) {
  PageFiles files;
  int length = static_cast<int>(strnlen(base, baseSize - 1));
  std::snprintf(files.page, sizeof files.page, "%.*s.HTM", length, base);
  std::snprintf(files.temporary, sizeof files.temporary, "%.*s.HTN", length, base);
  return files;
}

PageWrite WritePage(const PageFiles& names, const std::string& page) {
  platform::FileSystem& files = *platform::Sys().files;
  int handle = files.Open(names.temporary, platform::OpenMode::kWrite);
  if (handle < 0) return PageWrite::kCannotOpen;
  files.TakeOwnerOf(handle, names.page);  // a run as root leaves the page to its owner
  bool written = files.Write(handle, page.data(), page.size()) && files.Sync(handle);
  bool closed = files.Close(handle);
  if (written && closed && files.Rename(names.temporary, names.page)) return PageWrite::kWritten;
  files.Remove(names.temporary);
  return PageWrite::kCannotWrite;
}

}  // namespace kx
