#include "util/name_order.h"

#include <algorithm>

namespace {

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The end of the run of digits that starts at `i`.
qsizetype digitsEnd(const QString& s, qsizetype i) {
    while (i < s.size() && isDigit(s[i]))
        ++i;
    return i;
}

// <0, 0, >0 as a sorts before, with, after b, by the case-blind, numeric order alone.
int naturalCompare(const QString& a, const QString& b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            const qsizetype ie = digitsEnd(a, i), je = digitsEnd(b, j);
            // The values by their digits, leading zeros aside: the longer number is the larger.
            qsizetype is = i, js = j;
            while (is + 1 < ie && a[is] == u'0')
                ++is;
            while (js + 1 < je && b[js] == u'0')
                ++js;
            if (ie - is != je - js) return ie - is < je - js ? -1 : 1;
            if (const int c =
                    QStringView(a).sliced(is, ie - is).compare(QStringView(b).sliced(js, je - js));
                c != 0)
                return c;
            i = ie;
            j = je;
            continue;
        }
        // Code points beyond the first plane compare by their surrogates: a fixed order still.
        const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

} // namespace

bool nameLess(const QString& a, const QString& b) {
    const int c = naturalCompare(a, b);
    return c != 0 ? c < 0 : a < b;
}

void sortNames(QStringList& names) {
    std::sort(names.begin(), names.end(), nameLess);
}
