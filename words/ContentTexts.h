#pragma once

// The operator's words for what the content library reports
// (ContentMessage): compile results and warnings, refused saves, imports and
// text files, in the language of the run (words/Messages.h).

#include "content/Compilers.h"
#include "content/ContentMessage.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace lumivex {

QString contentMessageText(const ContentMessage& message);
QStringList contentMessageTexts(const QList<ContentMessage>& messages);

// A compile reporter of a front end that shows or prints sentences: each
// message is worded in the language of the run and handed on as text.
class TextReporter : public CompileReporter {
public:
    void result(const ContentMessage& m) final { result(contentMessageText(m)); }
    void message(const ContentMessage& m) final { message(contentMessageText(m)); }
    void warning(const ContentMessage& m) final { warning(contentMessageText(m)); }

    virtual void result(const QString& paneText) = 0;
    virtual void message(const QString& boxText) = 0;
    virtual void warning(const QString& text) { message(text); }
};

// The sentences of single messages, for callers that word one directly.
namespace compile_messages {
QString noSuchProgram();
QString numberOverLimit();
QString removeLineBreaks();
// The page of this screen does not fit one transfer block.
QString screenTooLarge(int width, int height, bool dual);
QString screenWidthNotPacked(int width, int height);
QString screenMissing();
// Warnings of text programs: the text was cut to its block; characters
// without a GBK code were sent as "?".
QString textCut(int bytes);
QString notInGbk(const QString& characters);
// Programs that are never compiled (pictures), by name, were left out.
QString picturesNotSent(const QStringList& names);
}  // namespace compile_messages

// Refusal of margins that leave less than one pixel between them.
QString marginsLeaveNoRoom(int width, int height);

}  // namespace lumivex
