/*
 * Checks the recognition model from the input size to the decoded line. The first tests cover the
 * pure functions: input width and columns, the tensor layout, the decoding of step scores into
 * characters, and the reading of the dictionary. The later ones run RapidRecModel on small ONNX
 * files and check what a failed load or a failed read leaves behind. Decoding tests flatten rows
 * of scores into one array, a row per time step and a column per class. Class 0 is the blank, and
 * class n stands for dictionary entry n - 1.
 */
#include "recognize/rec_model.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

using namespace kelopane::ocr_rapid;

namespace {

// With the blank at 0, class 1 is a, class 3 is c and class 5 is e, and a class of 6 or more lies
// beyond this dictionary.
const QStringList kLetters{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s};

using Rows = QList<QList<float>>;

// One row per step whose best class is the given one, with score `best`.
Rows steps(const QList<int> &classes, int classCount, const QList<float> &best = {})
{
    // The other classes get 0.01, so the chosen one wins as long as its score is higher. When best
    // is given it needs a score for each step, since it is indexed by step.
    Rows rows;
    for (qsizetype t = 0; t < classes.size(); ++t) {
        QList<float> row(classCount, 0.01f);
        row[classes[t]] = best.isEmpty() ? 0.9f : best[t];
        rows << row;
    }
    return rows;
}

// Writes characters as "text@first-last", so one string comparison covers both the letters and
// their steps. A space character shows as " @0-0".
QString spans(const RapidRecResult &result)
{
    QStringList parts;
    for (const RapidRecChar &c : result.chars)
        parts << u"%1@%2-%3"_s.arg(c.text).arg(c.startStep).arg(c.endStep);
    return parts.join(QLatin1Char(' '));
}

QString writeFile(const QTemporaryDir &dir, const QByteArray &content)
{
    // The name is fixed, so a second call with the same directory replaces the earlier dictionary.
    // An empty return means that the write failed.
    const QString path = dir.filePath(u"dict.txt"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        return {};
    return path;
}

void verifyReset(const RapidRecResult &result)
{
    // The text must be null and not merely empty, as in a result that was never filled. A failed
    // check here returns only from this helper, so the caller goes on, though the test still
    // counts as failed.
    QVERIFY(result.text.isNull());
    QCOMPARE(result.confidence, 0.0);
    QVERIFY(result.chars.isEmpty());
    QCOMPARE(result.timeSteps, 0);
}

RapidRecResult junkResult()
{
    // No field has its cleared value, so anything a function forgets to reset shows up in the
    // comparison.
    return {u"junk"_s, 0.5, {RapidRecChar{u"j"_s, 0, 1, 0.5}}, 7};
}

QImage whiteImage(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

} // namespace

class TestRapidRecModel : public QObject
{
    Q_OBJECT

private slots:
    void inputWidth_data();
    void inputWidth();
    void inputColumns_data();
    void inputColumns();
    void inputTensorPlanes();
    void decode_data();
    void decode();
    void decodeConfidences();
    void decodeRivals();
    void dictionary_data();
    void dictionary();
    void unopenableDictionaryLeavesEntries_data();
    void unopenableDictionaryLeavesEntries();
    void recognizeWithStepModel();
    void failedLoadsKeepWhatWorks();
    void recognizeFailures_data();
    void recognizeFailures();
};

void TestRapidRecModel::inputWidth_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<int>("width");
    QTest::newRow("200x48 kept") << QSize(200, 48) << 200;
    // The image is scaled to a height of 48 and keeps its proportions: 300 * 48 / 30 = 480.
    QTest::newRow("300x30 widened") << QSize(300, 30) << 480;
    // 33 * 48 / 96 = 16.5, which must give 17. It stays above the minimum of 16, so the row really
    // tests the rounding.
    QTest::newRow("half rounds up") << QSize(33, 96) << 17;
    QTest::newRow("10x100 raised to 16") << QSize(10, 100) << 16;
    // The scaled width would be 48000 and is cut to 1280. inputColumns_data has the same size
    // without this limit.
    QTest::newRow("10000x10 limited to 1280") << QSize(10000, 10) << 1280;
    QTest::newRow("1x1 raised to 48") << QSize(1, 1) << 48;
}

void TestRapidRecModel::inputWidth()
{
    QFETCH(QSize, image);
    QFETCH(int, width);
    QCOMPARE(rapidRecInputWidth(image), width);
}

void TestRapidRecModel::inputColumns_data()
{
    QTest::addColumn<QList<QRect>>("boxes");
    QTest::addColumn<qint64>("columns");
    QTest::newRow("no boxes") << QList<QRect>{} << qint64(0);
    QTest::newRow("a line at the input height") << QList<QRect>{QRect(5, 5, 200, 48)} << qint64(200);
    // 10000 * 48 / 10 = 48000 columns are counted in full, because the pieces together cover the
    // whole line.
    QTest::newRow("a long line, read in pieces, not limited")
        << QList<QRect>{QRect(0, 0, 10000, 10)} << qint64(48000);
    QTest::newRow("a narrow box raised to the narrowest input") << QList<QRect>{QRect(0, 0, 2, 96)} << qint64(16);
    // The minimum of 16 must not apply to a box without width, or the sum would be 496 instead of
    // 480.
    QTest::newRow("an empty box adds nothing")
        << QList<QRect>{QRect(0, 0, 300, 30), QRect(0, 0, 0, 30)} << qint64(480);
}

void TestRapidRecModel::inputColumns()
{
    QFETCH(QList<QRect>, boxes);
    QFETCH(qint64, columns);
    QCOMPARE(rapidRecInputColumns(boxes), columns);
}

void TestRapidRecModel::inputTensorPlanes()
{
    QImage image(2, 1, QImage::Format_ARGB32);
    // The first pixel is fully transparent, yet its colours must reach the tensor unchanged, so
    // alpha plays no part.
    image.setPixel(0, 0, qRgba(0, 51, 255, 0));
    image.setPixel(1, 0, qRgba(102, 153, 204, 255));
    // Maps 0..255 to -1..1: 0 gives -1, 51 gives -0.6 and 255 gives 1.
    const auto v = [](int c) { return (float(c) / 255.0f - 0.5f) * 2.0f; };
    // The values come plane by plane in the order blue, green, red, with both pixels in each
    // plane, and not pixel by pixel.
    QCOMPARE(rapidRecInputTensor(image), (QList<float>{v(255), v(204), v(51), v(153), v(0), v(102)}));
}

void TestRapidRecModel::decode_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("chars");

    // Steps 1-2 merge into one c. The blank on step 3 keeps the c on step 4 apart, so a doubled
    // letter survives. The e follows without a blank, since a change of class also ends a run.
    QTest::newRow("runs merge, a blank separates")
        << steps({0, 3, 3, 0, 3, 5, 5, 5, 0}, 6) << "cce" << "c@1-2 c@4-4 e@5-7";
    // Classes 6, 7 and 9 lie beyond the five letters and become spaces. The text loses the outer
    // ones, while chars keeps all three with their steps.
    QTest::newRow("classes beyond the dictionary are spaces, trimmed from text")
        << steps({6, 1, 7, 2, 0, 9}, 10) << "a b" << " @0-0 a@1-1  @2-2 b@3-3  @5-5";
    QTest::newRow("all blank") << steps({0, 0, 0, 0}, 6) << "" << "";
    // Step 0 ties classes 2 and 3 and gives b, step 1 ties the blank with class 3 and gives the
    // blank, and step 2 ties classes 1 and 2 and gives a.
    QTest::newRow("a tie goes to the lower class")
        << Rows{{0.1f, 0.2f, 0.7f, 0.7f}, {0.4f, 0.1f, 0.1f, 0.4f}, {0.1f, 0.6f, 0.6f, 0.0f}}
        << "ba" << "b@0-0 a@2-2";
    QTest::newRow("a single step") << steps({4}, 6) << "d" << "d@0-0";
    QTest::newRow("no steps") << Rows{} << "" << "";
}

void TestRapidRecModel::decode()
{
    QFETCH(Rows, rows);
    QFETCH(QString, text);
    QFETCH(QString, chars);
    QList<float> scores;
    for (const QList<float> &row : rows)
        scores << row;
    // Without rows there is no width to take, so the usual blank and five letters stand in.
    const int classes = rows.isEmpty() ? 6 : int(rows.first().size());

    // Starting from junk shows that decoding replaces an earlier result, even when there are no
    // steps.
    RapidRecResult result = junkResult();
    decodeRapidRecSteps(scores.constData(), int(rows.size()), classes, kLetters, &result);
    QCOMPARE(result.text, text);
    QCOMPARE(spans(result), chars);
    QCOMPARE(result.timeSteps, int(rows.size()));
    if (result.chars.isEmpty())
        QCOMPARE(result.confidence, 0.0);
}

// A character's confidence is the mean over its run, the line's the mean over characters.
void TestRapidRecModel::decodeConfidences()
{
    // The runs are c with 0.8 and 0.6, c with 0.5, and e with 0.7, 0.8 and 0.9, giving means of
    // 0.7, 0.5 and 0.8. The line gets (0.7 + 0.5 + 0.8) / 3, about 0.67, so a long run weighs no
    // more than a short one and the blanks' 0.9 does not count.
    const Rows rows = steps({0, 3, 3, 0, 3, 5, 5, 5, 0}, 6, {0.9f, 0.8f, 0.6f, 0.9f, 0.5f, 0.7f, 0.8f, 0.9f, 0.9f});
    QList<float> scores;
    for (const QList<float> &row : rows)
        scores << row;
    RapidRecResult result;
    decodeRapidRecSteps(scores.constData(), 9, 6, kLetters, &result);
    QCOMPARE(result.chars.size(), 3);
    // The scores are floats widened to double, so the expected values are built the same way; 0.8
    // written as a double would differ slightly.
    const double c1 = (double(0.8f) + double(0.6f)) / 2;
    const double e = (double(0.7f) + double(0.8f) + double(0.9f)) / 3;
    QCOMPARE(result.chars[0].confidence, c1);
    QCOMPARE(result.chars[1].confidence, double(0.5f));
    QCOMPARE(result.chars[2].confidence, e);
    QCOMPARE(result.confidence, (c1 + double(0.5f) + e) / 3);
}

// Each character's rival is the likeliest other letter over its steps and
// the blank steps after it, never the blank or the character itself.
void TestRapidRecModel::decodeRivals()
{
    // Classes: blank, a, b, c, d, e. "a" on steps 0-1 then blanks 2-3; "c" on step 4; "e" on step 5.
    const Rows rows{{0.0f, 0.7f, 0.2f, 0.0f, 0.1f, 0.0f}, {0.05f, 0.6f, 0.1f, 0.0f, 0.25f, 0.0f},
                    {0.8f, 0.1f, 0.0f, 0.0f, 0.1f, 0.0f},  {0.6f, 0.05f, 0.0f, 0.35f, 0.0f, 0.0f},
                    {0.1f, 0.0f, 0.0f, 0.9f, 0.0f, 0.0f},   {0.3f, 0.0f, 0.0f, 0.0f, 0.0f, 0.7f}};
    QList<float> scores;
    for (const QList<float> &row : rows)
        scores << row;
    RapidRecResult result;
    decodeRapidRecSteps(scores.constData(), int(rows.size()), 6, kLetters, &result);
    QCOMPARE(result.text, u"ace"_s);
    // Over its own steps the best rival of a is d with 0.25, but the blank step 3 gives c 0.35,
    // which is higher. This shows that the blanks after a character belong to its search.
    QCOMPARE(result.chars[0].rival, u"c"_s);
    QCOMPARE(result.chars[0].rivalScore, double(0.35f));
    // No other letter scores above zero on step 4, and step 5 already belongs to the e, so the
    // rival stays empty.
    QCOMPARE(result.chars[1].rival, QString());
    QCOMPARE(result.chars[1].rivalScore, 0.0);
    // The 0.3 on this step belongs to the blank, which is never a rival.
    QCOMPARE(result.chars[2].rival, QString());
}

void TestRapidRecModel::dictionary_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("entries");
    // An entry's position decides its class, so dropping the empty line would move b to another
    // class. The last line break adds no entry.
    QTest::newRow("empty line kept") << QByteArray("a\n\nb\n") << QStringList{u"a"_s, u""_s, u"b"_s};
    QTest::newRow("CR LF removed") << QByteArray("a\r\nb\r\n") << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("several CR removed") << QByteArray("a\r\r\nb\r") << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("one space kept") << QByteArray(" \n") << QStringList{u" "_s};
    QTest::newRow("spaces and duplicates kept") << QByteArray(" a \na\na") << QStringList{u" a "_s, u"a"_s, u"a"_s};
    QTest::newRow("UTF-8") << QByteArray("\xe4\xb8\xad\n\xe6\x96\x87\n") << QStringList{u"中"_s, u"文"_s};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
}

void TestRapidRecModel::dictionary()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, entries);
    QTemporaryDir dir;
    const QString path = writeFile(dir, content);
    QVERIFY(!path.isEmpty());

    QStringList read{u"old"_s};
    QString error;
    // An empty file counts as a failure but still clears the old entry, unlike the files in
    // unopenableDictionaryLeavesEntries, which leave the list alone.
    QCOMPARE(readRapidRecDictionary(path, &read, &error), !entries.isEmpty());
    QCOMPARE(read, entries);
    if (entries.isEmpty())
        QCOMPARE(error, u"recognition dictionary is empty: %1"_s.arg(path));
    // The error pointer is optional, and a null one must not change the outcome.
    QCOMPARE(readRapidRecDictionary(path, &read, nullptr), !entries.isEmpty());
}

void TestRapidRecModel::unopenableDictionaryLeavesEntries_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "missing" << "cannot open recognition dictionary: %1";
    // Opening a FIFO for reading would wait for a writer forever.
    QTest::newRow("fifo") << "fifo" << "recognition dictionary is not a regular file: %1";
    QTest::newRow("directory") << "directory" << "recognition dictionary is not a regular file: %1";
}

void TestRapidRecModel::unopenableDictionaryLeavesEntries()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"dict.txt"_s);
    // For "missing" nothing is created at the path.
    if (kind == "fifo"_L1)
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == "directory"_L1)
        QVERIFY(QDir().mkdir(path));
    QStringList entries{u"kept"_s};
    QString error;
    QVERIFY(!readRapidRecDictionary(path, &entries, &error));
    QCOMPARE(error, message.arg(path));
    QCOMPARE(entries, QStringList{u"kept"_s});
    QVERIFY(!readRapidRecDictionary(path, &entries, nullptr));
}

void TestRapidRecModel::recognizeWithStepModel()
{
    QTemporaryDir dir;
    const QString dict = writeFile(dir, "a\nb\nc\nd\ne\n");
    RapidRecModel recognizer;
    QString error;
    QVERIFY2(recognizer.load(QFINDTESTDATA("../data/ocr_rapid/rec_steps_1x9x7.onnx"), dict, &error), qPrintable(error));

    RapidRecResult result = junkResult();
    QVERIFY2(recognizer.recognize(whiteImage(QSize(120, 30)), &result, &error), qPrintable(error));
    // The image is plain white, so this text comes from the scores stored in the step model and
    // not from anything drawn.
    QCOMPARE(result.text, u"cce"_s);
    QCOMPARE(spans(result), u"c@1-2 c@4-4 e@5-7"_s);
    QCOMPARE(result.timeSteps, 9);
    QCOMPARE(result.chars[0].confidence, (double(0.8f) + double(0.6f)) / 2);
}

// The step model reads "cce" with classes 3 and 5, so each load's outcome shows in what it reads.
void TestRapidRecModel::failedLoadsKeepWhatWorks()
{
    QTemporaryDir dir;
    const QString letters = writeFile(dir, "a\nb\nc\nd\ne\n");
    const QString model = QFINDTESTDATA("../data/ocr_rapid/rec_steps_1x9x7.onnx");
    const QImage image = whiteImage(QSize(64, 32));
    RapidRecModel recognizer;
    // The steps below share this recognizer and build on each other, so their order matters: first
    // the failures that leave it working, then the one that empties the dictionary, and last the
    // one that loses the session.
    QVERIFY(recognizer.load(model, letters, nullptr));

    QString error;
    const QString missingModel = dir.filePath(u"no_such_model.onnx"_s);
    QVERIFY(!recognizer.load(missingModel, letters, &error));
    QCOMPARE(error, u"model file does not exist: %1"_s.arg(missingModel));

    const QString missingDict = dir.filePath(u"missing.txt"_s);
    QVERIFY(!recognizer.load(model, missingDict, &error));
    QCOMPARE(error, u"cannot open recognition dictionary: %1"_s.arg(missingDict));

    RapidRecResult result;
    // Neither a missing model nor a missing dictionary has touched the loaded pair, so the reading
    // is the same as before.
    QVERIFY(recognizer.recognize(image, &result, &error));
    QCOMPARE(result.text, u"cce"_s);

    const QString empty = dir.filePath(u"empty.txt"_s);
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement.
    QFile(empty).open(QIODevice::WriteOnly);
    QVERIFY(!recognizer.load(model, empty, &error));
    QCOMPARE(error, u"recognition dictionary is empty: %1"_s.arg(empty));
    QVERIFY(recognizer.recognize(image, &result, &error));
    // The failed load emptied the dictionary but kept the session. Classes 3 and 5 now lie beyond
    // the entries and become spaces on the same steps, and trimming leaves no text.
    QCOMPARE(spans(result), u" @1-2  @4-4  @5-7"_s);
    QVERIFY(result.text.isEmpty());

    QVERIFY(!recognizer.load(QFINDTESTDATA("../data/ocr_rapid/not_a_model.onnx"), letters, nullptr));
    // The file exists but holds no usable model, so this failure drops the old session as well,
    // and reading stops with an error until a load succeeds.
    QVERIFY(!recognizer.recognize(image, &result, &error));
    QCOMPARE(error, u"onnx session is not loaded"_s);
}

void TestRapidRecModel::recognizeFailures_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QString>("message");
    const QImage line = whiteImage(QSize(100, 32));
    const QString model = u"rec_steps_1x9x7.onnx"_s;
    QTest::newRow("null image") << model << QImage() << "recognition input image is empty";
    QTest::newRow("zero-size image") << model << QImage(0, 32, QImage::Format_ARGB32)
                                     << "recognition input image is empty";
    // An empty model name tells the test to skip load().
    QTest::newRow("not loaded") << QString() << line << "onnx session is not loaded";
    QTest::newRow("four-dimensional output") << "det_map_1x1x8x10.onnx" << line
                                             << "unexpected recognition output shape";
    QTest::newRow("two-dimensional output") << "det_map_8x10.onnx" << line
                                            << "unexpected recognition output shape";
    // This output has the three dimensions that are expected but a first one of zero, so it passes
    // the shape check and fails on the number of scores.
    QTest::newRow("too few scores") << "empty_0x4x5.onnx" << line << "recognition output size mismatch";
}

void TestRapidRecModel::recognizeFailures()
{
    QFETCH(QString, model);
    QFETCH(QImage, image);
    QFETCH(QString, message);
    QTemporaryDir dir;
    RapidRecModel recognizer;
    if (!model.isEmpty())
        QVERIFY(recognizer.load(QFINDTESTDATA(u"../data/ocr_rapid/"_s + model), writeFile(dir, "a\nb\n"), nullptr));

    RapidRecResult result = junkResult();
    QString error;
    QVERIFY(!recognizer.recognize(image, &result, &error));
    QCOMPARE(error, message);
    verifyReset(result);
    // The result is filled with junk again, since the first call has already cleared it and the
    // second must be seen to do so without an error pointer.
    result = junkResult();
    QVERIFY(!recognizer.recognize(image, &result, nullptr));
    verifyReset(result);
}

QTEST_MAIN(TestRapidRecModel)
#include "tst_rapid_rec_model.moc"
