/*
 * Answers the host's provider calls, running the availability check and page reading under
 * guardRapidCall so that an exception becomes false and a message. The availability check leaves
 * the page reader alone; recognize hands it the page.
 */
#include "rapid_ocr_plugin.h"

#include "engine/engine.h"
#include "rapid_call_guard.h"
#include "recognize/accents/accents.h"
#include "recognize/accents/languages.h"
#include "recognize/word_list.h"

using namespace Qt::StringLiterals;

namespace kelopane::ocr_rapid {

QString RapidOcrPlugin::providerId() const
{
    return u"rapid-onnx"_s;
}

QString RapidOcrPlugin::displayName() const
{
    return u"PP-OCR (ONNX Runtime)"_s;
}

bool RapidOcrPlugin::isAvailable(QString *error) const
{
    return guardRapidCall(
        [&] {
            const RapidModelPaths paths = locateRapidModels();
            if (!checkRapidModelPaths(paths, error))
                return false;
            // Available either way; the note tells what a missing classifier costs.
            QStringList notes{rapidModelPathsNote(paths), rapidWordListNote(),
                              rapidAccentWordListNote(rapidOcrLanguages())};
            // Empty notes would leave stray separators in the join: "", "a", "b" must give "a; b".
            notes.removeAll(QString());
            const QString note = notes.join(u"; "_s);
            if (error && !note.isEmpty())
                *error = note;
            return true;
        },
        error);
}

bool RapidOcrPlugin::recognize(const QImage &image, QList<plugin::OcrToken> *tokens, QString *error)
{
    // False covers an ordinary failed read as well as an exception, so both empty the list; a null
    // list also ends here as false.
    const bool ok = guardRapidCall([&] { return reader.read(image, tokens, error); }, error);
    // A call cut short by an exception leaves no half-built page behind.
    if (!ok && tokens)
        tokens->clear();
    return ok;
}

} // namespace kelopane::ocr_rapid
