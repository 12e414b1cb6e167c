#pragma once

#include "chat_test_server.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace kelopane::translate_openai::test {

// The user message's JSON content of a chat-completions request body.
QJsonObject userContent(const QByteArray &requestBody);

// The segment ids a request carries, in order.
QList<int> sentIds(const QByteArray &requestBody);

// {"translations":[...]} giving each id the text "T<id>".
QString translationsOf(const QList<int> &ids);

// How chat servers misbehave, answering from the ids each request carries
// (index counts the requests from 0):
//   "good"                     every id translated
//   "cut above 10 segments"    half of the JSON with finish_reason "length"
//                              for more than 10 ids
//   "always cut"               every answer cut that way
//   "skips every third once"   ids 2, 5, 8... left out of the first answer
//   "skips every third always" ... and of every answer
//   "rate limit once"          429 with Retry-After: 1, then good answers
//   "overloaded"               503 on every request
CannedReply answerLike(const QString &behaviour, const RecordedRequest &request, int index);

} // namespace kelopane::translate_openai::test
