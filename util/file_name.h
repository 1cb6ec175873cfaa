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

// True for a character that carries an undecodable byte.
inline bool isCarriedByte(QChar c) {
    return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF;
}
// The name as shown to a person: each carried byte reads \xNN (two upper-case hex digits). The
// result is valid Unicode, so it is valid UTF-8 in a saved log or on standard output.
QString displayName(QStringView name);
// The name with each lone surrogate replaced by U+FFFD, one character for one: the same length and
// the same dots and separators, for QRegularExpression, which refuses lone surrogates.
QString matchableName(QStringView name);

// The program's arguments argv[1..argc-1], each decoded as a name.
QStringList decodeArguments(int argc, const char* const* argv);
