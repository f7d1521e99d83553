#pragma once

// The panes of the main window's status bar: the receive echo
// (RzStatusPane1), the link (comcap), the result of the last command
// (RzStatusPane2), the answered and lost counters (sucstates, loosstates),
// the clock (RzClockStatus1) and the progress of a transfer
// (transferProgress). The panes sit in the status bar itself, each where it
// always was; this object makes them and connects them to the card link and
// the sign session, so the main window only places them.
//
// The counters count over every link the window sends on: the program's
// link and each screen's own link that a send has opened. Each link counts
// its own blocks (a send-all sets its link's counters to 0 first); the panes
// show the sums, and a double click sets every link's counters to 0.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QLabel;
class QProgressBar;
class QStatusBar;
class QTimer;

namespace lumivex {

class CardLink;
class LinkStatusTexts;
class SignSession;
struct InterfaceTexts;

class StatusPanes : public QObject {
    Q_OBJECT
public:
    StatusPanes(QStatusBar& bar, CardLink& link, const InterfaceTexts& texts, QObject* parent = nullptr);

    // Hands the interface language's texts to the wording of the link's
    // outcomes (after a language switch too).
    void applyLinkTexts();

    // Connects the progress pane and the busy text to a session; the
    // session of another link than the program's (a screen's own link) puts
    // its outcomes and counters into the panes as the program's link does.
    void followSession(SignSession& session);

    // The result pane: a long reason is cut at the pane's widest, its whole
    // wording in the tooltip; success shows green, every other outcome red.
    void showResult(const QString& text);
    void showLinkCaption(const QString& text);
    // The echo pane: a notice (a language switch).
    void showNotice(const QString& text);

    QString result() const;
    QString notice() const;
    QString linkCaption() const;

signals:
    // A double click on the link pane: choose a port.
    void linkPaneDoubleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* makePane(QStatusBar& bar, const char* name, int width);
    // The wording of a link's outcomes, connected to the panes.
    LinkStatusTexts* wordLink(CardLink& link);
    // The counter panes show the sums over the links.
    void showCounters();

    struct LinkCounts {
        int acknowledged = 0;
        int failed = 0;
    };

    CardLink& m_link;
    LinkStatusTexts* m_linkTexts = nullptr;
    QList<LinkStatusTexts*> m_otherLinkTexts;  // the screens' own links
    QList<QPointer<CardLink>> m_otherLinks;
    QHash<const QObject*, LinkCounts> m_counts;  // each link's, as it last reported
    const InterfaceTexts& m_texts;
    QLabel* m_echoPane = nullptr;
    QLabel* m_linkPane = nullptr;
    QLabel* m_resultPane = nullptr;
    QLabel* m_answeredPane = nullptr;
    QLabel* m_lostPane = nullptr;
    QLabel* m_clockPane = nullptr;
    QProgressBar* m_progress = nullptr;
};

}  // namespace lumivex
