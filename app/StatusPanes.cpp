/*
 * Builds the main window's status-bar panes and keeps them in step with one or more card links and
 * sign sessions. The constructor makes the labels, a one-second clock and a hidden progress bar,
 * then wires the program's link through wordLink. followSession adds each further link once and
 * drives the progress bar from its session. Each link's counts live in m_counts, keyed by the link
 * object, and showCounters sums them whenever a link reports or is destroyed. An event filter on
 * every pane turns double clicks into clearing the echo, clearing counters or asking for a port.
 */
#include "app/StatusPanes.h"

#include "control/SignSession.h"
#include "link/CardLink.h"
#include "words/LinkStatusTexts.h"
#include "words/LinkTexts.h"
#include "link/Transfer.h"
#include "ui/InterfaceTexts.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTime>
#include <QTimer>

namespace lumivex {

StatusPanes::StatusPanes(QStatusBar& bar, CardLink& link, const InterfaceTexts& texts, QObject* parent)
    : QObject(parent), m_link(link), m_texts(texts) {
    setObjectName(QStringLiteral("statusPanes"));
    m_echoPane = makePane(bar, "RzStatusPane1", 0);
    m_echoPane->setMinimumWidth(40);
    // The Ignored horizontal policy lets a long echo text be cut off rather than widen the bar.
    // The pane takes the stretch added below.
    m_echoPane->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_linkPane = makePane(bar, "comcap", 125);
    m_linkPane->setStyleSheet(QStringLiteral("color: red;"));
    m_linkPane->setToolTip(QStringLiteral("双击选择"));
    m_resultPane = makePane(bar, "RzStatusPane2", 0);
    // At least the pane's usual width, wider when a result text needs it.
    m_resultPane->setMinimumWidth(75);
    QFont resultFont = m_resultPane->font();
    resultFont.setPointSize(16);
    m_resultPane->setFont(resultFont);
    m_resultPane->setStyleSheet(QStringLiteral("color: red;"));
    m_answeredPane = makePane(bar, "sucstates", 56);
    m_answeredPane->setText(QStringLiteral("ok: 0"));
    m_lostPane = makePane(bar, "loosstates", 67);
    m_lostPane->setText(QStringLiteral("lose: 0"));
    m_clockPane = makePane(bar, "RzClockStatus1", 122);
    m_progress = new QProgressBar(&bar);
    m_progress->setObjectName(QStringLiteral("transferProgress"));
    m_progress->setFixedWidth(110);
    m_progress->setMaximumHeight(16);
    m_progress->setTextVisible(true);
    m_progress->setFormat(QStringLiteral("%v/%m"));
    m_progress->setVisible(false);
    // Permanent widgets line up in the order they are added, so the progress bar sits left of the
    // permanent panes added after it.
    bar.addPermanentWidget(m_progress);
    m_clockPane->setAlignment(Qt::AlignCenter);
    // Stretch 1 gives the echo pane all the width the permanent panes leave over.
    bar.addWidget(m_echoPane, 1);
    for (QLabel* l : {m_linkPane, m_resultPane, m_answeredPane, m_lostPane, m_clockPane}) {
        bar.addPermanentWidget(l);
    }
    auto* clock = new QTimer(this);
    clock->setObjectName(QStringLiteral("clockTimer"));
    const auto tick = [this] { m_clockPane->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))); };
    connect(clock, &QTimer::timeout, this, tick);
    clock->start(1000);
    // Called once directly so the clock shows the time at once, not after the first second.
    tick();

    connect(&m_link, &CardLink::echoChanged, m_echoPane, &QLabel::setText);
    // The link reports outcomes; their words come from the link's texts.
    m_linkTexts = wordLink(m_link);
}

LinkStatusTexts* StatusPanes::wordLink(CardLink& link) {
    auto* texts = new LinkStatusTexts(link, this);
    connect(texts, &LinkStatusTexts::resultTextChanged, this, &StatusPanes::showResult);
    // The link's address is the key, so the destroyed handler can still remove its entry after the
    // object is gone.
    const QObject* key = &link;
    m_counts.insert(key, {});
    connect(&link, &CardLink::transferStatusReported, this, [this, key](const TransferStatus& status) {
        // Each report replaces this link's entry rather than adding to it, so only each link's
        // latest report enters the sums.
        m_counts[key] = LinkCounts{status.acknowledgedBlocks, status.failedTransfers};
        showCounters();
    });
    // Counters set to 0 empty the panes until the next tick shows the sums.
    connect(&link, &CardLink::countersCleared, this, [this, key] {
        m_counts[key] = {};
        m_answeredPane->clear();
        m_lostPane->clear();
    });
    connect(&link, &QObject::destroyed, this, [this, key] {
        m_counts.remove(key);
        showCounters();
    });
    return texts;
}

void StatusPanes::showCounters() {
    LinkCounts sum;
    // For example, with the program's link at 12 answered and 1 lost and a screen's link at 5 and
    // 0, the panes show the texts for 17 and 1.
    for (const LinkCounts& c : std::as_const(m_counts)) {
        sum.acknowledged += c.acknowledged;
        sum.failed += c.failed;
    }
    m_answeredPane->setText(LinkStatusTexts::okText(sum.acknowledged));
    m_lostPane->setText(LinkStatusTexts::loseText(sum.failed));
}

void StatusPanes::applyLinkTexts() {
    // ResponseText1 and ResponseText3 word the card's clock (the clock dialog).
    QList<LinkStatusTexts*> all = m_otherLinkTexts;
    // The program's link comes first, then the other links in the order followSession added them.
    all.prepend(m_linkTexts);
    for (LinkStatusTexts* texts : all) {
        texts->setSendOkText(m_texts.SendOkText);
        texts->setSendFailText(m_texts.SendFailText);
        texts->setAcknowledgedText(m_texts.ResponseText2);
        texts->setLanguage(m_texts.LanguageSetting);
    }
}

QLabel* StatusPanes::makePane(QStatusBar& bar, const char* name, int width) {
    auto* l = new QLabel(&bar);
    l->setObjectName(QString::fromUtf8(name));
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    if (width > 0) {
        l->setFixedWidth(width);
    }
    // Every pane goes through eventFilter, the clock too. Events it does not handle pass on to the
    // base class.
    l->installEventFilter(this);
    return l;
}

void StatusPanes::followSession(SignSession& session) {
    // A link already in m_counts has been wired once, so another session on it only adds the
    // progress and busy connections below.
    if (&session.link() != &m_link && !m_counts.contains(&session.link())) {
        m_otherLinks.append(&session.link());
        m_otherLinkTexts.append(wordLink(session.link()));
        applyLinkTexts();
    }
    // One transfer at a time; progress in the status bar.
    connect(&session, &SignSession::refused, this, [this](SignSession::Operation operation) {
        if (operation == SignSession::Operation::Send) {
            showResult(transferBusyText(m_texts.english()));
        }
    });
    connect(&session, &SignSession::sendStarted, this, [this](SendMode, int blocks) {
        // A maximum of at least 1 avoids a 0-to-0 range, which QProgressBar shows as busy. A send
        // of zero blocks keeps the bar hidden.
        m_progress->setRange(0, std::max(1, blocks));
        m_progress->setValue(0);
        m_progress->setVisible(blocks > 0);
    });
    connect(&session, &SignSession::sendProgress, this, [this](int done, int) { m_progress->setValue(done); });
    connect(&session, &SignSession::sendFinished, this, [this] { m_progress->setVisible(false); });
}

void StatusPanes::showResult(const QString& text) {
    constexpr int kResultPaneMaxWidth = 360;
    // Only an exact match with the send-ok or acknowledged text counts as success. Any other
    // wording, including an empty one, turns the pane red.
    const bool success = !text.isEmpty() && (text == m_texts.SendOkText || text == m_texts.ResponseText2);
    m_resultPane->setStyleSheet(success ? QStringLiteral("color: green;") : QStringLiteral("color: red;"));
    m_resultPane->setToolTip(text);
    // The text is cut to 360 pixels with an ellipsis, measured in the pane's 16-point font.
    m_resultPane->setText(m_resultPane->fontMetrics().elidedText(text, Qt::ElideRight, kResultPaneMaxWidth));
}

void StatusPanes::showLinkCaption(const QString& text) { m_linkPane->setText(text); }

void StatusPanes::showNotice(const QString& text) { m_echoPane->setText(text); }

QString StatusPanes::result() const { return m_resultPane->text(); }

QString StatusPanes::notice() const { return m_echoPane->text(); }

QString StatusPanes::linkCaption() const { return m_linkPane->text(); }

bool StatusPanes::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonDblClick) {
        return QObject::eventFilter(watched, event);
    }
    if (watched == m_echoPane) {
        // Clears the echo on the program's link only, then empties the pane.
        m_link.clearEcho();
        m_echoPane->clear();
        return true;
    }
    if (watched == m_resultPane || watched == m_answeredPane || watched == m_lostPane) {
        m_link.clearCounters();
        // Links that have been destroyed leave null QPointers in the list, and those are skipped.
        for (const QPointer<CardLink>& link : std::as_const(m_otherLinks)) {
            if (link) {
                link->clearCounters();
            }
        }
        return true;
    }
    if (watched == m_linkPane) {
        emit linkPaneDoubleClicked();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace lumivex
