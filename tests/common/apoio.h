#pragma once
// Helpers shared by the suites of the common library.

#include "common/cipher.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace dravo::teste {

// A fresh folder under $DRAVO_TEST_TMP when set, else under the system's temp folder.
std::unique_ptr<QTemporaryDir> novaPasta();

void gravarBytes(const QString& caminho, const QByteArray& bytes);
QByteArray lerBytes(const QString& caminho);

// Puts the default cipher keys in force for the scope and restores them at its end,
// so that a test that changes the keys cannot leak into the next one.
class ChavesPadrao {
public:
    ChavesPadrao() { definirChavesCifra(kChaveCifra1Padrao, kChaveCifra2Padrao); }
    ~ChavesPadrao() { definirChavesCifra(kChaveCifra1Padrao, kChaveCifra2Padrao); }
    ChavesPadrao(const ChavesPadrao&) = delete;
    ChavesPadrao& operator=(const ChavesPadrao&) = delete;
};

}  // namespace dravo::teste
