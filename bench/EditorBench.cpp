// Benchmarks of the rich-text editor on long documents: the work of one
// keystroke (the character inserted, the window's controls and the visible
// part of the document updated) must stay within a frame at 200 pages, and
// saving (serialising, counting the pages, storing) must grow in proportion
// to the number of pages.

#include "bench/BenchStore.h"
#include "editors/RichDocumentView.h"
#include "editors/RichTextEditor.h"
#include "store/AppSettings.h"
#include "store/Store.h"
#include "store/Tables.h"
#include "ui/Commands.h"
#include "ui/EditorContext.h"
#include "ui/InterfaceTexts.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace lumivex;

// An editor, shown, on a store with one 128 × 32 screen, holding a document
// of the given number of pages (two lines of 16-dot text a page).
struct LongDocument {
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    InterfaceTexts texts;
    Commands commands;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<EditorContext> context;
    std::unique_ptr<RichTextEditor> editor;
    int pages = 0;

    explicit LongDocument(int wantedPages) {
        qint64 screenId = -1;
        store = bench::benchStore(dir, 128, 32, &screenId);
        settings = std::make_unique<AppSettings>(dir.path());
        context = std::make_unique<EditorContext>(*store, texts, commands, *settings, nullptr);
        EditorRequest request;
        request.kind = ProgramKind::RichText;
        request.screenId = screenId;
        request.screenName = QStringLiteral("bench");
        request.caption = QStringLiteral("bench->RTF");
        editor = std::make_unique<RichTextEditor>(*context, request);
        QString text;
        for (int i = 0; i < wantedPages * 2; ++i) {
            text += (i ? QStringLiteral("\n") : QString()) + QStringLiteral("第%1行 LED").arg(i);
        }
        QTextCursor c(editor->document().textDocument());
        editor->document().insertText(c, text);
        editor->resize(900, 600);
        editor->show();
        QApplication::processEvents();
        pages = editor->countItemPages();
    }
};

void BM_EditorKeystroke(benchmark::State& state) {
    LongDocument doc(int(state.range(0)));
    RichDocumentView* view = doc.editor->view();
    // The caret in the middle of the document, in view.
    QTextCursor c(doc.editor->document().textDocument());
    c.setPosition(doc.editor->document().textDocument()->characterCount() / 2);
    view->setTextCursor(c);
    view->ensureCursorVisible();
    QApplication::processEvents();
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(view, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(view, &release);
        // What the window shows: pending layout and paints done now.
        QApplication::processEvents();
        view->viewport()->repaint();
    }
    state.counters["pages"] = doc.pages;
}
BENCHMARK(BM_EditorKeystroke)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

// What saving costs for the document: serialising it and counting its
// pages on the screen.
void BM_EditorPageCountAndSerialise(benchmark::State& state) {
    LongDocument doc(int(state.range(0)));
    int pages = 0;
    for (auto _ : state) {
        pages = doc.editor->countItemPages();
    }
    state.counters["pages"] = pages;
    state.counters["per_page_us"] =
        benchmark::Counter(double(pages) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (pages != state.range(0)) {
        state.SkipWithError(("the document has " + std::to_string(pages) + " pages").c_str());
    }
}
BENCHMARK(BM_EditorPageCountAndSerialise)->Arg(20)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// The whole save, the store's write of the row included.
void BM_EditorSave(benchmark::State& state) {
    LongDocument doc(int(state.range(0)));
    for (auto _ : state) {
        if (!doc.editor->save()) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    state.counters["pages"] = doc.pages;
}
BENCHMARK(BM_EditorSave)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
