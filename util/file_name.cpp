#include "util/file_name.h"

#include <iconv.h>
#include <optional>

namespace {

constexpr char16_t kCarriedBase = 0xDC00;
constexpr char16_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at the start of `bytes` and its code point, or 0 when
// the first byte does not start one. Overlong forms, surrogates and values past U+10FFFF are not
// valid.
qsizetype validSequence(QByteArrayView bytes, char32_t& codePoint) {
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    qsizetype length = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        minimum = 0x80;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        minimum = 0x800;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        minimum = 0x10000;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (bytes.size() < length) return 0;
    for (qsizetype i = 1; i < length; ++i) {
        if (!isContinuation(at(i))) return 0;
        codePoint = (codePoint << 6) | (at(i) & 0x3F);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (codePoint < minimum || codePoint > 0x10FFFF || surrogate) return 0;
    return length;
}

void appendUtf8(QByteArray& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Walks the name by code points: a surrogate pair is one, a lone surrogate is one of its own.
template <typename OnPoint, typename OnLone>
void forEachPoint(QStringView name, OnPoint onPoint, OnLone onLone) {
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            onPoint(QChar::surrogateToUcs4(c, name[i + 1]), name.mid(i, 2));
            ++i;
        } else if (c.isSurrogate()) {
            onLone(c);
        } else {
            onPoint(char32_t(c.unicode()), name.mid(i, 1));
        }
    }
}

// The name with each lone surrogate replaced by the text `replace` gives for it.
template <typename Replace> QString replacingLoneSurrogates(QStringView name, Replace replace) {
    QString result;
    result.reserve(name.size());
    forEachPoint(
        name, [&](char32_t, QStringView units) { result += units; },
        [&](QChar lone) { result += replace(lone); });
    return result;
}

// The bytes read as Shift-JIS (code page 932), or nothing where they are not Shift-JIS throughout.
std::optional<QString> fromShiftJis(const QByteArray& bytes) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    // A byte of Shift-JIS is at most three of UTF-8 (a half-width katakana).
    QByteArray utf8(bytes.size() * 3, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char* out = utf8.data();
    size_t outLeft = size_t(utf8.size());
    const bool whole = iconv(cd, &in, &inLeft, &out, &outLeft) != size_t(-1) && inLeft == 0;
    iconv_close(cd);
    if (!whole) return std::nullopt;
    return QString::fromUtf8(utf8.constData(), out - utf8.constData());
}

QString hexEscape(const char* prefix, unsigned value, int digits) {
    return QString::fromLatin1(prefix) +
           QStringLiteral("%1").arg(value, digits, 16, QChar(u'0')).toUpper();
}

// One path component as shown: carried bytes \xNN, other lone surrogates U+FFFD, acting
// characters \xNN below U+0100 and \uNNNN above.
void appendShown(QString& shown, QStringView part) {
    forEachPoint(
        part,
        [&](char32_t c, QStringView units) {
            if (!isActingCharacter(c))
                shown += units;
            else if (c < 0x100)
                shown += hexEscape("\\x", unsigned(c), 2);
            else
                shown += hexEscape("\\u", unsigned(c), 4);
        },
        [&](QChar lone) {
            // A carried byte is 0x80 or more: always two digits.
            if (isCarriedByte(lone))
                shown += hexEscape("\\x", unsigned(lone.unicode() - kCarriedBase), 2);
            else
                shown += QChar(kReplacement);
        });
}

bool needsCare(QStringView name) {
    for (const QChar c : name)
        if (c.isSurrogate() || isActingCharacter(c.unicode())) return true;
    return false;
}

} // namespace

// A control character (C0, DEL, C1); a line or paragraph separator, at which Qt's lists break the
// line; or a format character that reorders or hides the text around it: the bidirectional
// embeddings, overrides and isolates, the left-to-right, right-to-left and Arabic letter marks.
bool isActingCharacter(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
           c == 0x200F || c == 0x061C;
}

QString decodeFileName(QByteArrayView bytes) {
    // Most names are valid UTF-8: Qt's decoder is much faster and gives the same text then.
    char32_t ignored = 0;
    qsizetype valid = 0;
    while (valid < bytes.size()) {
        const qsizetype length = validSequence(bytes.sliced(valid), ignored);
        if (length == 0) break;
        valid += length;
    }
    // Qt's decoder drops a leading byte-order mark, which is a character of a name like any other.
    if (valid == bytes.size() && !bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes);

    QString name;
    name.reserve(bytes.size());
    while (!bytes.isEmpty()) {
        char32_t c = 0;
        const qsizetype length = validSequence(bytes, c);
        if (length == 0) {
            // Only the first byte is carried: the next one may start a valid sequence.
            name += QChar(char16_t(kCarriedBase + static_cast<unsigned char>(bytes[0])));
            bytes = bytes.sliced(1);
            continue;
        }
        if (QChar::requiresSurrogates(c)) {
            name += QChar(QChar::highSurrogate(c));
            name += QChar(QChar::lowSurrogate(c));
        } else {
            name += QChar(char16_t(c));
        }
        bytes = bytes.sliced(length);
    }
    return name;
}

QByteArray encodeFileName(QStringView name) {
    // Without a surrogate that is not part of a pair, Qt's encoder gives the same bytes, faster.
    bool lone = false;
    for (qsizetype i = 0; i < name.size() && !lone; ++i) {
        if (name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate())
            ++i;
        else
            lone = name[i].isSurrogate();
    }
    if (!lone) return name.toUtf8();

    QByteArray bytes;
    bytes.reserve(name.size());
    forEachPoint(
        name, [&](char32_t c, QStringView) { appendUtf8(bytes, c); },
        [&](QChar lone) {
            if (isCarriedByte(lone))
                bytes += char(lone.unicode() - kCarriedBase);
            else
                appendUtf8(bytes, kReplacement);
        });
    return bytes;
}

QString displayName(QStringView name) {
    if (!needsCare(name)) return name.toString();
    QString shown;
    shown.reserve(name.size() + 16);
    // Folder by folder: a name copied from an old disk may sit in a folder named in UTF-8. No byte
    // of Shift-JIS is "/" unless it is "/".
    for (qsizetype start = 0;;) {
        const qsizetype slash = name.indexOf(u'/', start);
        const QStringView part = name.sliced(start, (slash < 0 ? name.size() : slash) - start);
        bool carries = false;
        forEachPoint(
            part, [](char32_t, QStringView) {},
            [&](QChar lone) { carries = carries || isCarriedByte(lone); });
        const std::optional<QString> shiftJis =
            carries ? fromShiftJis(encodeFileName(part)) : std::nullopt;
        appendShown(shown, shiftJis ? QStringView(*shiftJis) : part);
        if (slash < 0) break;
        shown += u'/';
        start = slash + 1;
    }
    return shown;
}

QString matchableName(QStringView name) {
    return replacingLoneSurrogates(name, [](QChar) { return QString(QChar(kReplacement)); });
}

QStringList decodeArguments(int argc, const char* const* argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << decodeFileName(QByteArrayView(argv[i]));
    return args;
}
