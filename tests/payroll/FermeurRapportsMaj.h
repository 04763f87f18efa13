// Closes the error-list windows (the payroll-parameter update's report) shown modally while it
// lives, and keeps their caption and lines.
#pragma once
#include "clientservice/ged/F_IntErreurs.h"

#include <QApplication>
#include <QListWidget>
#include <QTimer>

namespace kwepaie {

class FermeurRapportsMaj {
public:
    FermeurRapportsMaj()
    {
        FMinuterie.setInterval(30);
        QObject::connect(&FMinuterie, &QTimer::timeout, [this] {
            auto* f = qobject_cast<TFormIntErreurs*>(QApplication::activeModalWidget());
            if (!f)
                return;
            Legendes << f->windowTitle();
            QStringList lignes;
            for (int i = 0; i < f->ListBoxErreurs()->count(); ++i)
                lignes << f->ListBoxErreurs()->item(i)->text();
            Lignes << lignes;
            f->close();
        });
        FMinuterie.start();
    }
    QStringList Legendes;
    QList<QStringList> Lignes;

private:
    QTimer FMinuterie;
};

}   // namespace kwepaie
