#include "recognize/glyph_context.h"

#include <QTest>

using namespace Qt::StringLiterals;

using kelopane::ocr_rapid::RapidRecChar;
using kelopane::ocr_rapid::RapidRecResult;

namespace {

// Where the glyph's columns start in the joined crop, and their width.
constexpr int kGlyphLeft = 100;
constexpr int kGlyphWidth = 12;

// A reading of a line and a glyph after it: "line," in the line's columns,
// then each of glyph's characters at its confidence in the glyph's columns.
RapidRecResult joinedReading(const QString &glyph, const QList<double> &confidences)
{
    RapidRecResult rec;
    rec.chars.append(RapidRecChar{u"line,"_s, 10, 80, 0.99});
    for (qsizetype i = 0; i < glyph.size(); ++i) {
        const int start = kGlyphLeft + int(i) * 5;
        rec.chars.append(RapidRecChar{QString(glyph.at(i)), start, start + 3, confidences.at(i)});
    }
    rec.timeSteps = kGlyphLeft + kGlyphWidth;
    return rec;
}

} // namespace

class TestRapidGlyphContext : public QObject
{
    Q_OBJECT

private slots:
    // What a glyph read after a line comes to: sure characters are taken;
    // unsure ones only where the ink was found as a line of marks and they
    // read as marks.
    void glyphReading_data()
    {
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<QList<double>>("confidences");
        QTest::addColumn<bool>("marksFound");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a sure brace") << u"}"_s << QList<double>{0.9} << false << u"}"_s;
        QTest::newRow("an unsure mark of a box that read nothing") << u"]"_s << QList<double>{0.52} << false << QString();
        QTest::newRow("an unsure bracket found as a line of marks") << u"]"_s << QList<double>{0.52} << true << u"]"_s;
        QTest::newRow("two unsure marks found as a line of marks")
            << u";;"_s << QList<double>{0.57, 0.5} << true << u";;"_s;
        QTest::newRow("an unsure letter found as a line of marks") << u"l"_s << QList<double>{0.52} << true << QString();
        QTest::newRow("a guess at ink that is no mark") << u")"_s << QList<double>{0.35} << true << QString();
    }

    void glyphReading()
    {
        QFETCH(QString, glyph);
        QFETCH(QList<double>, confidences);
        QFETCH(bool, marksFound);
        QFETCH(QString, expected);
        const RapidRecResult read = kelopane::ocr_rapid::rapidGlyphReading(joinedReading(glyph, confidences),
                                                                            kGlyphLeft, kGlyphWidth, marksFound);
        QCOMPARE(read.text, expected);
    }

    // Which readings of a box alone are worth reading again after a line.
    void unsureGlyph_data()
    {
        QTest::addColumn<QString>("alone");
        QTest::addColumn<QList<double>>("confidences");
        QTest::addColumn<bool>("unsure");
        QTest::newRow("a brace read as 1") << u"1"_s << QList<double>{0.26} << true;
        QTest::newRow("a sure digit") << u"1"_s << QList<double>{0.95} << false;
        QTest::newRow("a short word read unsurely") << u"if"_s << QList<double>{0.3, 0.4} << false;
    }

    void unsureGlyph()
    {
        QFETCH(QString, alone);
        QFETCH(QList<double>, confidences);
        QFETCH(bool, unsure);
        RapidRecResult rec;
        for (qsizetype i = 0; i < alone.size(); ++i)
            rec.chars.append(RapidRecChar{QString(alone.at(i)), int(i) * 4, int(i) * 4 + 3, confidences.at(i)});
        QCOMPARE(kelopane::ocr_rapid::rapidUnsureGlyph(rec), unsure);
    }
};

QTEST_MAIN(TestRapidGlyphContext)
#include "tst_rapid_glyph_context.moc"
