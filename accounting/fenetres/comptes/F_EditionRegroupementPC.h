// The listing of the dossier's grouping codes on A4 portrait: title, column titles and the
// dossier line in the page header, one line per code, the firm's name, date, time and page
// number in the footer.
#pragma once
#include "common/F_FicheBDDEdition.h"

#include <memory>

class TKWEQuery;

class TFormEditionRegroupementPC : public TFicheBDDEdition {
    Q_OBJECT
public:
    explicit TFormEditionRegroupementPC(QWidget* parent = nullptr);
    ~TFormEditionRegroupementPC() override;

    TKWEQuery& QueryRegroupement() { return *FQueryRegroupement; }
    // Reads the codes; with rows, lays the listing out and opens its preview (returned), else
    // warns "Il n'y a aucune donnée à éditer !" and returns null.
    QWidget* Imprimer();
    // Reads the codes and lays the listing out without showing it; false when there is no row.
    bool Preparer();

private:
    void ConstruireRapport();
    std::unique_ptr<TKWEQuery> FQueryRegroupement;
};
