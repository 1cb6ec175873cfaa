// The window's Japanese reasons: every reason the libraries can give has its English text and its
// Japanese one, with the same parameters; a reason's text is made from its identifier and
// parameters, each shown as a name is.
#include "check/reason_japanese.h"

#include "archivers/common/reasons.h"
#include "check/library_report.h"
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

QStringList placeholders(const QString& text) {
    QStringList found;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("\\{\\d+\\}")).globalMatch(text);
    while (it.hasNext())
        found << it.next().captured();
    found.sort();
    found.removeDuplicates();
    return found;
}

bool hasJapanese(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x3040) return true;
    return false;
}

TEST(ReasonJapanese, EveryReasonHasBothTextsWithTheSameParameters) {
    QStringList ids;
    for (const arc::ReasonInfo& info : arc::allReasons()) {
        const QString id = QString::fromUtf8(info.id);
        SCOPED_TRACE(id.toStdString());
        ids << id;
        const QString english = QString::fromUtf8(info.english);
        ASSERT_FALSE(english.isEmpty());
        const std::optional<QString> japanese = japaneseReasonTemplate(id);
        ASSERT_TRUE(japanese) << "no Japanese text";
        QStringList wanted;
        for (size_t n = 1; n <= info.params; ++n)
            wanted << QStringLiteral("{%1}").arg(n);
        EXPECT_EQ(placeholders(english), wanted);
        EXPECT_EQ(placeholders(*japanese), wanted);
        // The one reason that carries a text of its own has nothing to translate.
        if (id != u"text") {
            EXPECT_TRUE(hasJapanese(*japanese)) << japanese->toStdString();
        }
    }
    // And no Japanese text for a reason the libraries no longer give.
    for (const QString& id : japaneseReasonIds())
        EXPECT_TRUE(ids.contains(id)) << id.toStdString();
}

// The parameters go in their places, in any order, each shown as a name is; the reason that
// carries its own text, and one this table does not know, give the English.
TEST(ReasonJapanese, TextsAreMadeFromTheIdentifierAndTheParameters) {
    const struct {
        const char* name;
        const char* id;
        QStringList params;
        QString japanese;
    } rows[] = {
        {"two parameters",
         "damaged-code-tables",
         {"41450", "41445"},
         u"圧縮データが 41445 バイト中 41450 バイト目で壊れています: ブロックの符号表が意味をなしません"_qs},
        {"a parameter that is a name",
         "open-failed",
         {"No such file\nor directory"},
         u"ファイルを開けません: No such file\\x0Aor directory"_qs},
        {"no parameter", "encrypted", {}, u"暗号化されています"_qs},
        {"a text of its own", "text", {"something odd"}, u"something odd"_qs},
        {"an identifier of a newer library",
         "brand-new-reason",
         {"1"},
         reasonText(QStringLiteral("brand-new-reason"), {QStringLiteral("1")})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(japaneseReasonText(QString::fromLatin1(row.id), row.params), row.japanese);
    }
}

} // namespace
