// Types a text into the configuration window's "Confirmer" dialog when it opens, then confirms
// (or cancels when the button stays disabled).
#pragma once
#include "environments/F_ConfigurationConfirmation.h"
#include "forms/mdBUTTONS.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

// A modal dialog blocks the code that opens it, so the answer comes from a timer that goes on
// firing in the dialog's event loop. Create the object before the call that opens the dialog and
// keep it until that call returns: destroying it stops the timer.
class TRepondeurConfirmationDeploiement {
public:
    explicit TRepondeurConfirmationDeploiement(const QString& Frappe)
    {
        QObject::connect(&FMinuterie, &QTimer::timeout, [this, Frappe] {
            auto* dialogue = qobject_cast<TFormConfigurationConfirmation*>(QApplication::activeModalWidget());
            // Ouvert limits the object to one answer: ticks during the simulated input, or under a
            // later dialog, do nothing.
            if (!dialogue || Ouvert)
                return;
            Ouvert = true;
            Message = dialogue->LabelMessage->text();
            dialogue->EditConfirmation->setFocus();
            // Ctrl+A then Delete empties the edit, so that it ends with Frappe alone.
            QTest::keyClick(dialogue->EditConfirmation, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(dialogue->EditConfirmation, Qt::Key_Delete);
            QTest::keyClicks(dialogue->EditConfirmation, Frappe);
            QTest::mouseClick(dialogue->BitBtnConfirmer->isEnabled() ? dialogue->BitBtnConfirmer : dialogue->BitBtnAnnuler,
                              Qt::LeftButton);
        });
        FMinuterie.start(20);
    }
    bool Ouvert = false;
    QString Message;

private:
    QTimer FMinuterie;
};
