// Stands for the user before the document operations' error list: as soon as the window shows
// modally, its caption and lines are read, its print button clicked when asked, then "&Fermer".
#pragma once
#include "clientservice/ged/F_IntErreurs.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TLecteurIntErreursGed {
public:
    explicit TLecteurIntErreursGed(bool Imprimer = false) : FImprimer(Imprimer)
    {
        QObject::connect(&FSondage, &QTimer::timeout, [this] { Sonder(); });
        FSondage.start(20);
    }
    QStringList Titres;        // the caption of each showing
    QStringList Lignes;        // the lines of the last showing

private:
    void Sonder()
    {
        auto* f = qobject_cast<TFormIntErreurs*>(QApplication::activeModalWidget());
        if (!f || !f->isVisible())
            return;
        Titres << f->windowTitle();
        Lignes.clear();
        for (int i = 0; i < f->ListBoxErreurs()->count(); ++i)
            Lignes << f->ListBoxErreurs()->item(i)->text();
        if (FImprimer)
            if (auto* b = f->findChild<QPushButton*>(QStringLiteral("BitBtnImprimer")))
                QTest::mouseClick(b, Qt::LeftButton);
        if (auto* b = f->findChild<QPushButton*>(QStringLiteral("BitBtnFermer")))
            QTest::mouseClick(b, Qt::LeftButton);
    }
    bool FImprimer;
    QTimer FSondage;
};
