#pragma once
// The viewer started on a test store's folder, as the program starts: its own fields of
// VIZIR.XML pointed at the store's databases (back-office user 08/09, point-of-sale kind
// 46, control server 60), the database thread, the start-up; and its main window with
// every screen registered.

#include "ambiente.h"

#include "viewer/frm_principal.h"
#include "viewer/inicio.h"
#include "viewer/registro_telas.h"
#include "viewer/trabalhador.h"

#include <memory>
#include <stdexcept>

namespace dravo::teste {

// The viewer's fields over the store's record, the point of sale in MariaDB unless `mudar`
// says otherwise (it may change any field before the file is written).
inline void vizirDoQuadrivo(AmbienteLoja& amb, int bdFrente = quadrivo::FrenteMySql,
                            const std::function<void(VizirRecord&)>& mudar = {})
{
    VizirRecord r = amb.vizir();
    r.definirValor(8, r.valor(13));
    r.definirValor(9, r.valor(14));
    r.definirValor(46, QString::number(bdFrente));
    r.definirValor(60, r.valor(44));
    if (mudar)
        mudar(r);
    amb.gravarVizir(r);
}

// Starts `trabalhador` and the viewer's start-up on the store's folder; answers the
// point-of-sale statements, throws with the start-up's message.
inline quadrivo::QuerysFrente iniciarQuadrivo(quadrivo::Trabalhador& trabalhador, const AmbienteLoja& amb)
{
    trabalhador.iniciar();
    quadrivo::InicioQuadrivo inicio(trabalhador);
    const quadrivo::ResultadoInicio ri = inicio.executar(amb.pasta());
    if (!ri.ok)
        throw std::runtime_error(ri.mensagem.toStdString());
    return ri.querys;
}

// The main window with the viewer's screens.
inline std::unique_ptr<quadrivo::FrmPrincipal> janelaQuadrivo(quadrivo::Trabalhador& trabalhador, int bdFrente,
                                                              const quadrivo::QuerysFrente& querys)
{
    quadrivo::RegistroTelas r;
    quadrivo::registrarTelasQuadrivo(r);
    return std::make_unique<quadrivo::FrmPrincipal>(trabalhador, std::move(r), bdFrente, querys);
}

}  // namespace dravo::teste
