#include "recognize/curly_quotes.h"

using namespace Qt::StringLiterals;

namespace kelopane::ocr_rapid {

void closeRapidCurlyQuotes(RapidRecResult *rec)
{
    bool open = false;
    bool changed = false;
    for (RapidRecChar &c : rec->chars) {
        if (c.text == u"“"_s) {
            open = true;
        } else if (c.text == u"”"_s) {
            open = false;
        } else if (c.text == u"\""_s && open) {
            c.text = u"”"_s;
            open = false;
            changed = true;
        }
    }
    if (!changed)
        return;
    rec->text = rapidRecText(rec->chars);
}

} // namespace kelopane::ocr_rapid
