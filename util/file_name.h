#pragma once
// File names as the program holds them. A name on Linux is bytes, not text: most names are UTF-8,
// but names copied from DOS and Windows disks (or unpacked from old archives) are often Shift-JIS
// or Latin-1. The program's text holds every name without loss: valid UTF-8 reads as it is, and
// each byte that does not decode is carried as the character U+DC80 + byte, a lone low surrogate
// that valid UTF-8 never yields. So encodeFileName(decodeFileName(bytes)) == bytes for every byte
// string, and a carried byte is one character that is never "/" or ".".
//
// Every place a name meets the file system (listing, opening, testing, renaming, the libraries'
// path argument, the settings store, the command line) goes through this pair; everything a
// person reads goes through displayName.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

// The name of these bytes: UTF-8 where it is valid, U+DC80 + byte for every other byte.
QString decodeFileName(QByteArrayView bytes);
// The bytes of the name: the inverse of decodeFileName. A lone surrogate that is not a carried
// byte (no decoded name holds one) becomes U+FFFD.
QByteArray encodeFileName(QStringView name);

// True for a character that acts instead of being read, which displayName and the reports escape:
// a control character, a line or paragraph separator, or a bidirectional or invisible format
// character.
bool isActingCharacter(char32_t c);
// True for a character that carries an undecodable byte.
inline bool isCarriedByte(QChar c) {
    return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF;
}
// The name as shown to a person, wherever a name reaches one or a parser (lists, log, saved log,
// dialogs, message boxes, tessarine-check's output): read, never obeyed.
// - A folder or file name (between "/") that is not UTF-8 but is Shift-JIS (code page 932)
//   throughout, as on disks from old Japanese systems, reads as that text. A name that is valid
//   in both reads as UTF-8: the name is UTF-8 where it can be.
// - Each other carried byte reads \xNN (two upper-case hex digits).
// - A control character (U+0000-U+001F, U+007F, U+0080-U+009F) reads \xNN of its code, and the
//   line and paragraph separators read \u2028 and \u2029: a name cannot break a line, start
//   one of its own or send a terminal a command.
// - A bidirectional or invisible format character (U+202A-U+202E, U+2066-U+2069, U+200E,
//   U+200F, U+061C) reads \uNNNN (upper-case hex): "report\u202Efdp.exe" cannot pass for
//   "reportexe.pdf" by showing its end reversed.
//   The libraries' reports write member names the same way (archivers/common/report.h).
// The result is valid Unicode, so it is valid UTF-8 in a saved log or on standard output. It is
// for reading only: the bytes of a file operation come from the name itself.
QString displayName(QStringView name);
// The name with each lone surrogate replaced by U+FFFD, one character for one: the same length and
// the same dots and separators, for QRegularExpression, which refuses lone surrogates.
QString matchableName(QStringView name);

// The program's arguments argv[1..argc-1], each decoded as a name.
QStringList decodeArguments(int argc, const char* const* argv);
