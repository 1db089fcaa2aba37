// The telnet protocol's framing of a caller's connection: the commands and option negotiations
// that come between his keys are taken out of them, and a 0xFF byte of the game's is sent as
// two. Nothing is ever answered: the BBS host negotiated the connection before the door began.
#pragma once

#include <cstddef>

namespace kx::platform {

// "Interpret as command": the byte that opens every telnet command, and 0xFF itself when doubled.
constexpr unsigned char kTelnetIac = 0xFF;

// How far the reading of the caller's bytes has come between two bytes of his.
struct TelnetReader {
  enum class Stage : unsigned char {
    kKeys,               // his keys
    kCommand,            // after IAC: the command byte comes
    kOption,             // after IAC WILL, WONT, DO or DONT: the option byte comes
    kSubnegotiation,     // inside IAC SB ...: everything up to IAC SE is left out
    kSubnegotiationIac,  // an IAC inside a subnegotiation
  };
  Stage stage = Stage::kKeys;
  // The last key was a carriage return: a NUL or a line feed right after it is part of it, as a
  // telnet client sends the Enter key as CR NUL or CR LF. Commands between them do not count.
  bool afterCarriageReturn = false;
};

// Takes one byte that came from the caller; true, with `key` set, when it is one of his keys.
bool ReadTelnetByte(TelnetReader& reader, unsigned char byte, unsigned char& key);

// Frames `count` of the game's bytes for the socket into `wire`, which has room for 2 * count + 1
// bytes: first the IAC owed by an earlier write when `iacOwed`, then each byte, 0xFF as IAC IAC.
// Returns the count of bytes framed.
std::size_t FrameTelnetOutput(const unsigned char* bytes, std::size_t count, bool iacOwed,
                              unsigned char* wire);

// Where a write ends of which the socket took `taken` of the bytes FrameTelnetOutput framed from
// the same `bytes`, `count` and `iacOwed`: the game's bytes that have gone, where a 0xFF of which
// only the first IAC went counts as gone with its second IAC owed.
struct TelnetOutputTaken {
  std::size_t bytesGone;
  bool iacOwed;
};
TelnetOutputTaken TakeTelnetOutput(const unsigned char* bytes, std::size_t count, bool iacOwed,
                                   std::size_t taken);

}  // namespace kx::platform
