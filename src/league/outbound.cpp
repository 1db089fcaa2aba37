// The league's packets handed to the mailer by the outbound's contract: the node's busy file
// taken exclusively before its files are touched and removed after, a node another program
// holds left alone, and a packet never named twice in a .flo.
#include "league/outbound.h"

#include <cstdio>
#include <cstring>

#include "platform/ascii_case.h"
#include "platform/folders.h"
#include "platform/platform.h"
#include "timekeeping/event_log.h"

namespace kx {
namespace {

// Hands a packet over in two stages, so that it outlasts a node that is busy. HandOverPacket
// writes it to the wait folder, drops the older ones waiting for that node, and calls Attach,
// which takes the node's busy file, moves the packet to the out folder and names it in the node's
// .flo. If the busy file cannot be had, the packet stays in the wait folder until a later packet
// for the same node takes its place. MoveFileWhole and TellLeague also serve the import.
constexpr std::size_t kNameDigits = 15;  // FtnAddressDigits

bool WriteWholeFile(const char* path, const std::uint8_t* bytes, std::size_t size) {
  platform::FileSystem& files = *platform::Sys().files;
  int handle = files.Open(path, platform::OpenMode::kWrite);
  if (handle < 0) return false;
  bool written = files.Write(handle, bytes, size) && files.Sync(handle);
  // Close stands first so that the handle is closed even after a failed write; a failing close
  // makes the whole write a failure.
  return files.Close(handle) && written;
}

bool ReadWholeText(const char* path, std::string& text) {
  text.clear();
  platform::FileSystem& files = *platform::Sys().files;
  // A node without a .flo yet is no error: it reads as empty text, and AttachLine goes on to
  // append the first line.
  if (files.Missing(path)) return true;
  int handle = files.Open(path, platform::OpenMode::kRead);
  if (handle < 0) return false;
  char piece[4096];
  long got = 0;
  while ((got = files.Read(handle, piece, sizeof piece)) > 0)
    text.append(piece, static_cast<std::size_t>(got));
  files.Close(handle);
  // A read that ends below 0 is a failure, so a text read in part is not taken for the whole .flo.
  return got == 0;
}

// The line end of the system's text files: what the mailers of each system write.
const char* AttachLineEnd() {
  return platform::PathSeparator() == '\\' ? "\r\n" : "\n";
}

// True when `text` holds `line` as one of its lines.
bool HasLine(const std::string& text, const std::string& line) {
  // A find alone is not enough: "^/g/a.klg" is also found in "^/g/a.klg.1", where the next
  // character is a dot and not a line end. The search then goes on one character further.
  for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
    bool starts = at == 0 || text[at - 1] == '\n';
    std::size_t end = at + line.size();
    bool ends = end == text.size() || text[end] == '\r' || text[end] == '\n';
    if (starts && ends) return true;
  }
  return false;
}

// Appends "^<path>" to the .flo unless it names the packet already.
bool AttachLine(const std::string& flo, const std::string& packetPath) {
  // In a .flo the "^" tells the mailer to delete the file once it is sent.
  std::string line = "^" + packetPath;
  std::string text;
  if (!ReadWholeText(flo.c_str(), text)) return false;
  if (HasLine(text, line)) return true;
  std::string record;
  // Without this, a .flo whose last line has no end would run two entries together, as in
  // "^/g/a.klg^/g/b.klg". The missing end goes into the same record as the new line.
  if (!text.empty() && text.back() != '\n') record += AttachLineEnd();
  record += line + AttachLineEnd();
  return platform::Sys().files->AppendRecord(flo.c_str(), record.data(), record.size());
}

// Removes the packets waiting for the node `to` but the one named `keep`.
void DropOlderWaiting(const FtnAddress& to, const std::string& keep) {
  std::vector<std::string> names;
  if (!platform::ListFiles(kLeagueWaitFolder, names)) return;
  std::string digits = FtnAddressDigits(to);
  for (const std::string& name : names) {
    if (name == keep || !IsPacketFileName(name)) continue;
    if (name.compare(kNameDigits, kNameDigits, digits) != 0) continue;
    platform::Sys().files->Remove((std::string(kLeagueWaitFolder) + "/" + name).c_str());
  }
}

// Attaches the waiting packet `name` for `to` under the node's busy file.
HandOver Attach(const LeagueConfig& config, const FtnAddress& to, const std::string& name) {
  char sep = platform::PathSeparator();
  OutboundPlace place = OutboundPlaceOf(config.outbound, config.address.zone, to, sep);
  std::string node = FtnAddressText(to);
  char text[512];
  // A point's folder lies in its zone's, which may not be there yet either.
  if (to.point != 0) platform::MakeFolder(place.folder.substr(0, place.folder.rfind(sep)).c_str());
  if (!platform::MakeFolder(place.folder.c_str())) {
    std::snprintf(text, sizeof text, "Cannot make the outbound folder %s for %s",
                  place.folder.c_str(), node.c_str());
    TellLeague(text);
    return HandOver::kFailed;
  }
  std::string busy = place.folder + sep + place.base + ".bsy";
  platform::BusyFile taken = platform::TakeBusyFile(busy.c_str());
  // These ways out must not remove the busy file, since this run did not take it. The packet has
  // not been moved yet and stays in the wait folder.
  if (taken != platform::BusyFile::kTaken) {
    bool held = taken == platform::BusyFile::kHeld;
    std::snprintf(text, sizeof text,
                  held ? "The mailer holds %s (%s): its packet waits for the next /LEAGUE"
                       : "Cannot make the busy file for %s (%s): its packet waits for the next "
                         "/LEAGUE",
                  node.c_str(), busy.c_str());
    TellLeague(text);
    return held ? HandOver::kBusy : HandOver::kFailed;
  }
  std::string waiting = std::string(kLeagueWaitFolder) + "/" + name;
  std::string attached = std::string(kLeagueOutFolder) + "/" + name;
  // The move comes first, so the .flo does not name a packet that is not in place yet. The path is
  // written in full because the mailer need not run in the game directory.
  bool done =
      MoveFileWhole(waiting.c_str(), attached.c_str()) &&
      AttachLine(place.folder + sep + place.base + ".flo", platform::FullPath(attached.c_str()));
  // Removed on success and failure alike; left behind, it would make the node look held to the
  // mailer and to the next run.
  platform::Sys().files->Remove(busy.c_str());
  if (!done) {
    std::snprintf(text, sizeof text, "Cannot attach the packet %s for %s", name.c_str(),
                  node.c_str());
    TellLeague(text);
  }
  return done ? HandOver::kAttached : HandOver::kFailed;
}

}  // namespace

std::string PacketFileName(const FtnAddress& from, const FtnAddress& to, std::uint32_t sequence) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(sequence));
  // The fixed widths matter: 15 digits for the sender, 15 for the destination, 8 hex digits for
  // the sequence, so 255 gives 000000ff. DropOlderWaiting finds the destination by its position,
  // and the packets of one pair sort by sequence.
  return FtnAddressDigits(from) + FtnAddressDigits(to) + digits + kPacketEnding;
}

bool IsPacketFileName(const std::string& name) {
  std::size_t ending = std::strlen(kPacketEnding);
  // The name must be longer than the ending, so a file called just ".klg" is not a packet, while
  // "X.KLG" passes.
  return name.size() > ending &&
         platform::SameIgnoringCase(name.c_str() + name.size() - ending, kPacketEnding);
}

HandOver HandOverPacket(const LeagueConfig& config, const FtnAddress& to, std::uint32_t sequence,
                        const std::vector<std::uint8_t>& bytes) {
  std::string name = PacketFileName(config.address, to, sequence);
  std::string waiting = std::string(kLeagueWaitFolder) + "/" + name;
  if (!platform::MakeFolder(kLeagueOutFolder) || !platform::MakeFolder(kLeagueWaitFolder) ||
      !WriteWholeFile(waiting.c_str(), bytes.data(), bytes.size())) {
    char text[256];
    std::snprintf(text, sizeof text, "Cannot write the packet %s (%s)", waiting.c_str(),
                  platform::Sys().files->LastFailure());
    TellLeague(text);
    return HandOver::kFailed;
  }
  // Done only once the new packet is written whole: if that fails, the older one is still waiting.
  DropOlderWaiting(to, name);
  return Attach(config, to, name);
}

bool MoveFileWhole(const char* from, const char* to) {
  platform::FileSystem& files = *platform::Sys().files;
  // The rename is enough within one file system; the copy below serves where it fails, as between
  // two drives.
  if (files.Rename(from, to)) return true;
  int source = files.Open(from, platform::OpenMode::kRead);
  if (source < 0) return false;
  int target = files.Open(to, platform::OpenMode::kWrite);
  bool copied = target >= 0;
  char piece[8192];
  long got = 0;
  while (copied && (got = files.Read(source, piece, sizeof piece)) > 0)
    copied = files.Write(target, piece, static_cast<std::size_t>(got));
  // A read error leaves `got` below 0 and fails the copy. An empty source gives 0 at once and is
  // copied as an empty file.
  copied = copied && got == 0 && files.Sync(target);
  if (target >= 0) copied = files.Close(target) && copied;
  files.Close(source);
  // The source goes only after the copy is synced and closed. If removing it fails, the result is
  // false although the copy is complete, and both files exist.
  if (copied) return files.Remove(from);
  files.Remove(to);
  return false;
}

void TellLeague(const char* text) {
  char line[600];
  // A text from a 512 byte buffer has at most 511 characters, 521 with this prefix, and fits; a
  // longer one is cut.
  std::snprintf(line, sizeof line, "kultivax: %s", text);
  platform::Sys().standardError->WriteLine(line);
  std::snprintf(line, sizeof line, "[LEAGUE] %s", text);
  LogEvent(line);
}

}  // namespace kx
