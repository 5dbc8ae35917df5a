#pragma once
// The viewer's screens by class name: the menu opens a screen from its class name alone
// ("TfrmResumoVendas", …). Each screen registers how it is made when the program starts
// (registrarTelasQuadrivo).

#include "viewer/consultas_frente.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>

class QWidget;

namespace dravo::quadrivo {

class Trabalhador;
class FrmPrincipal;

// What a screen is made with: the worker that runs its statements, the main window that
// holds its tab, the point of sale's kind and its statements.
struct AmbienteTela {
    Trabalhador& trabalhador;
    FrmPrincipal& principal;
    int BDFrente;
    const QuerysFrente& querys;
};

class RegistroTelas {
public:
    using Fabrica = std::function<QWidget*(AmbienteTela&, QWidget* pai)>;

    void registrar(const QString& classe, Fabrica fabrica) { m_fabricas[classe] = std::move(fabrica); }
    bool contem(const QString& classe) const { return m_fabricas.count(classe) != 0; }
    QStringList classes() const;
    // The screen of `classe`; throws when no screen of that name is registered.
    QWidget* criar(const QString& classe, AmbienteTela& ambiente, QWidget* pai) const;

private:
    std::map<QString, Fabrica> m_fabricas;
};

// Enters every screen of the viewer. The screens are registered by their own pieces as
// they are added (the summary, the document sequence, the tax totals); a screen not built
// yet is not registered, and the menu answers that it cannot be opened.
void registrarTelasQuadrivo(RegistroTelas& registro);

}  // namespace dravo::quadrivo
