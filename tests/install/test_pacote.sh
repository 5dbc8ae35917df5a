#!/usr/bin/env bash
# The Debian package as a store gets it: built by CPack from this build, extracted into a
# clean folder (dpkg-deb -x, so the machine itself is left alone), its layout, control
# data and systemd unit checked; then the installed programs make the demonstration
# store (dravo-db, vizir), and the installed service runs the way the unit starts it (its
# command line, environment file, environment and working folder, the folders mapped into
# the extracted root) until it has carried every receipt, and ends on SIGTERM.
#
#   test_pacote.sh BUILD_DIR [CPACK]
#
# Needs the private MariaDB of scripts/lib/servers.sh (DRAVO_TEST_MYSQL_*); without it the
# test is skipped (status 77), or fails when DRAVO_EXIGIR_SERVIDORES is set.
set -euo pipefail
BUILD=$(cd "${1:?uso: test_pacote.sh PASTA_DO_BUILD [CPACK]}" && pwd)
CPACK=${2:-cpack}

fail() { echo "FALHOU: $*" >&2; exit 1; }
if [ -z "${DRAVO_TEST_MYSQL_PORT:-}" ]; then
  [ -z "${DRAVO_EXIGIR_SERVIDORES:-}" ] || fail "sem o MariaDB privado (DRAVO_TEST_MYSQL_PORT)"
  echo "sem o MariaDB privado (DRAVO_TEST_MYSQL_PORT): teste ignorado"
  exit 77
fi
command -v dpkg-deb >/dev/null || fail "dpkg-deb ausente"

T=$(mktemp -d "${DRAVO_TEST_TMP:-/tmp}/instalacao.XXXXXX")
MOV=inst_mov_$$_$RANDOM
CTL=inst_ctl_$$_$RANDOM
SERVICO=
sql() {  # sql DATABASE STATEMENT: through TCP as the test account, as the service connects
  MYSQL_PWD=$DRAVO_TEST_MYSQL_PASSWORD mariadb --no-defaults -h "$DRAVO_TEST_MYSQL_HOST" -P "$DRAVO_TEST_MYSQL_PORT" \
    -u "$DRAVO_TEST_MYSQL_USER" -N -B -D "$1" -e "$2"
}
cleanup() {
  if [ -n "$SERVICO" ] && kill -0 "$SERVICO" 2>/dev/null; then kill -KILL "$SERVICO" 2>/dev/null || true; fi
  sql mysql "DROP DATABASE IF EXISTS $MOV; DROP DATABASE IF EXISTS $CTL" 2>/dev/null || true
  rm -rf "$T"
}
trap cleanup EXIT

# ---- The package -------------------------------------------------------------------
"$CPACK" -G DEB --config "$BUILD/CPackConfig.cmake" -B "$T/pacote" >"$T/cpack.log" 2>&1 ||
  { cat "$T/cpack.log" >&2; fail "cpack"; }
DEB=$(find "$T/pacote" -maxdepth 1 -name 'dravo-vexa_*.deb')
[ -n "$DEB" ] && [ "$(echo "$DEB" | wc -l)" -eq 1 ] || fail "um pacote dravo-vexa_*.deb em $T/pacote: '$DEB'"
echo "pacote: $(basename "$DEB") ($(du -h "$DEB" | cut -f1))"

[ "$(dpkg-deb -f "$DEB" Package)" = dravo-vexa ] || fail "nome do pacote"
DEPENDE=$(dpkg-deb -f "$DEB" Depends)
echo "Depends: $DEPENDE"
# The run-time drivers and engine by name; the rest found by dpkg-shlibdeps.
for p in libqt6sql6-mysql libqt6sql6-ibase libqt6sql6-odbc firebird3.0-server-core libfbclient2 \
         libqt6core6 libqt6sql6 libqt6widgets6 libqt6network6 libcurl4 libc6; do
  grep -Eq "(^|, )$p( |,|$)" <<<"$DEPENDE" || fail "Depends sem $p"
done
dpkg-deb -e "$DEB" "$T/controle"
for s in postinst prerm postrm; do
  [ -x "$T/controle/$s" ] || fail "script $s ausente ou não executável"
  sh -n "$T/controle/$s" || fail "script $s com erro de sintaxe"
done

# Only the one folder and the system's places for the unit, the entries and the icons.
R=$T/raiz
dpkg-deb -x "$DEB" "$R"
UNIDADE=$R/lib/systemd/system/dravo-vexa.service
[ -f "$UNIDADE" ] || fail "unidade do systemd ausente"
campo() { sed -n "s/^$1=//p" "$UNIDADE" | head -1; }
EXEC=$(campo ExecStart)
PASTA=$(dirname "${EXEC%% *}")
ESTADO=$(campo WorkingDirectory)
ARQ_AMBIENTE=$(campo EnvironmentFile)
echo "pasta: $PASTA; estado: $ESTADO"
[ "${EXEC#* }" = "--headless" ] || fail "ExecStart: $EXEC"
[ "$(campo Restart)" = on-failure ] || fail "Restart=$(campo Restart)"
USUARIO=$(campo User)
[ -n "$USUARIO" ] && [ "$USUARIO" != root ] || fail "User=$USUARIO"
[ "$ARQ_AMBIENTE" = "$PASTA/ambiente" ] || fail "EnvironmentFile=$ARQ_AMBIENTE"
fora=$(dpkg-deb -c "$DEB" | awk '{print $6}' | sed 's#^\./#/#; s#/$##' |
  grep -v -E "^(|/opt|/lib|/lib/systemd|/lib/systemd/system|/usr|/usr/share|/usr/share/applications|/usr/share/icons.*|$PASTA.*|/lib/systemd/system/dravo-vexa.service|/usr/share/applications/dravo-vexa.*\.desktop)$" || true)
[ -z "$fora" ] || fail "arquivos fora da pasta do produto: $fora"

P=$R$PASTA
for f in QAR_DRAVO_VEXA Quadrivo vizir dravo-db executar libexec/dravo-db; do
  [ -f "$P/$f" ] && [ -x "$P/$f" ] || fail "$PASTA/$f ausente ou não executável"
done
for f in ambiente firebird/firebird.conf db/firebird/backoffice.sql db/firebird/standins.sql \
         db/mariadb/pos_movimento.sql db/mariadb/pos_controle.sql db/demo/backoffice_demo.sql db/demo/pos_demo.sql \
         sistema/DRAVOVEXA.ini sistema/dravo-vexa.service README.md \
         ../../usr/share/applications/dravo-vexa.desktop ../../usr/share/applications/dravo-vexa-quadrivo.desktop \
         ../../usr/share/icons/hicolor/scalable/apps/dravo-vexa.svg; do
  [ -f "$P/$f" ] || fail "$f ausente"
done
grep -qx 'ServerMode = Classic' "$P/firebird/firebird.conf" || fail "firebird.conf sem o modo Classic"
[ -f "$P/firebird/plugins/libEngine12.so" ] || fail "firebird/plugins não leva ao motor embutido do sistema"
for f in "$P/QAR_DRAVO_VEXA" "$P/Quadrivo" "$P/vizir" "$P/libexec/dravo-db"; do
  if ldd "$f" | grep -q 'not found'; then ldd "$f" >&2; fail "bibliotecas ausentes para $f"; fi
done
# The configuration: links into the configuration folder, relative to the folder.
CONFIG=
for f in VIZIR.XML DRAVOVEXA.ini; do
  [ -L "$P/$f" ] || fail "$PASTA/$f não é uma ligação"
  alvo=$(readlink "$P/$f")
  [ "${alvo#/}" = "$alvo" ] || fail "$PASTA/$f leva a um caminho absoluto: $alvo"
  dir=$(realpath -m "$PASTA/$(dirname "$alvo")")
  [ -z "$CONFIG" ] || [ "$CONFIG" = "$dir" ] || fail "VIZIR.XML e DRAVOVEXA.ini em pastas diferentes"
  CONFIG=$dir
done
echo "configuração: $CONFIG"
grep -q "^ReadWritePaths=.*$CONFIG" "$UNIDADE" || fail "a unidade não deixa o serviço gravar em $CONFIG"
for d in "$R"/usr/share/applications/*.desktop; do
  grep -q "^Exec=$PASTA/executar " "$d" || fail "$(basename "$d"): Exec fora da pasta"
  if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$d" || fail "$(basename "$d")"; fi
done

# The unit, as systemd reads it (the folder's executable must exist for it: a copy of the
# unit whose paths are mapped into the extracted root).
if command -v systemd-analyze >/dev/null; then
  mkdir -p "$T/unidade"
  sed -e "s#$PASTA#$P#g" -e "s#$CONFIG#$R$CONFIG#g" -e "s#$ESTADO#$R$ESTADO#g" "$UNIDADE" >"$T/unidade/dravo-vexa.service"
  if ! SYSTEMD_LOG_LEVEL=warning systemd-analyze verify --man=no "$T/unidade/dravo-vexa.service" >"$T/verify.log" 2>&1; then
    cat "$T/verify.log" >&2; fail "systemd-analyze verify"
  fi
  # It warns (status 0) about an unknown key or a bad value: any word about the unit is
  # a fault, but one about the machine (no running systemd to ask).
  if grep -v -E "Failed to connect to bus|System has not been booted with systemd" "$T/verify.log" | grep -q .; then
    cat "$T/verify.log" >&2; fail "systemd-analyze verify avisou"
  fi
  echo "systemd-analyze verify: sem avisos sobre a unidade"
else
  echo "systemd-analyze ausente: a unidade não foi verificada"
fi

# ---- What postinst makes on a machine (the user's folders), here under the root --------
umask 0077
install -d -m 0700 "$R$CONFIG" "$R$ESTADO" "$R$ESTADO/firebird"
install -m 0600 "$P/sistema/DRAVOVEXA.ini" "$R$CONFIG/DRAVOVEXA.ini"
grep -q "install -d -o \"\$USUARIO\" -g \"\$USUARIO\" -m 0700 \"\$CONFIG\" \"\$ESTADO\" \"\$ESTADO/firebird\"" \
  "$T/controle/postinst" || fail "postinst não faz as pastas que este teste simula"

# ---- The environment of the unit, mapped into the root ----------------------------------
mapear() { sed -e "s#^$PASTA#$P#" -e "s#^$CONFIG#$R$CONFIG#" -e "s#^$ESTADO#$R$ESTADO#"; }
AMBIENTE=(PATH=/usr/local/bin:/usr/bin:/bin "HOME=$R$ESTADO" "USER=$(id -un)" "LOGNAME=$(id -un)")
while IFS='=' read -r nome valor; do
  case "$nome" in ''|'#'*) continue ;; esac
  AMBIENTE+=("$nome=$(mapear <<<"$valor")")
done < <(cat "$R$ARQ_AMBIENTE"; sed -n 's/^Environment=//p' "$UNIDADE")
# The one difference: the single-instance lock in a folder of this test, so that another
# service running on the machine (a demo, another test) does not hold it.
mkdir -p "$T/tmp"
AMBIENTE+=("TMPDIR=$T/tmp")
# The unit's RuntimeDirectory, as systemd makes it and names it to the service.
install -d -m 0700 "$T/run"
AMBIENTE+=("RUNTIME_DIRECTORY=$T/run")
printf '  %s\n' "${AMBIENTE[@]}"
no_ambiente() { env -i "${AMBIENTE[@]}" "$@"; }

# ---- The demonstration store, made by the installed tools -------------------------------
BANCO=$R$ESTADO/PRAXAL.FDB
no_ambiente "$P/dravo-db" retaguarda "$BANCO" --demo >"$T/dravo-db.log" 2>&1 ||
  { cat "$T/dravo-db.log" >&2; fail "dravo-db retaguarda"; }
no_ambiente DRAVO_DB_PASSWORD="$DRAVO_TEST_MYSQL_PASSWORD" "$P/dravo-db" pos --host "$DRAVO_TEST_MYSQL_HOST" \
  --port "$DRAVO_TEST_MYSQL_PORT" --user "$DRAVO_TEST_MYSQL_USER" --movimento "$MOV" --controle "$CTL" --demo \
  >>"$T/dravo-db.log" 2>&1 || { cat "$T/dravo-db.log" >&2; fail "dravo-db pos"; }
X=$R$CONFIG/VIZIR.XML
V() { no_ambiente "$P/vizir" "$@" >/dev/null; }
V criar "$X"
definir() { V definir "$X" "$1" "$2"; }
secreto() { printf '%s\n' "$2" | V definir "$X" "$1" -; }
definir 1 LOCALHOST
definir 3 0
definir 5 "$BANCO"
definir 13 SYSDBA
secreto 14 "$(openssl rand -hex 8)"
definir 44 "$DRAVO_TEST_MYSQL_HOST:$DRAVO_TEST_MYSQL_PORT"
definir 45 "$MOV"
definir 46 0
definir 47 "$DRAVO_TEST_MYSQL_USER"
secreto 48 "$DRAVO_TEST_MYSQL_PASSWORD"
definir 61 "$CTL"
definir 63 "$DRAVO_TEST_MYSQL_USER"
secreto 64 "$DRAVO_TEST_MYSQL_PASSWORD"
# Nobody but the service's user may read them (vizir makes a new record 0640, for the
# user's own group; postinst makes both 0600); their folder is closed to everyone else.
privado() { [ $(( 0$(stat -c %a "$1") & 07 )) -eq 0 ] || fail "$1 com modo $(stat -c %a "$1")"; }
privado "$X"
privado "$R$CONFIG/DRAVOVEXA.ini"
[ "$(stat -c %a "$R$CONFIG")" = 700 ] || fail "pasta de configuração com modo $(stat -c %a "$R$CONFIG")"

# ---- The service, as the unit starts it -------------------------------------------------
POR_LER="SELECT (SELECT COUNT(*) FROM cupom WHERE lvretaguarda = 0) + (SELECT COUNT(*) FROM fpagtoCupom WHERE \
lvretaguarda = 0) + (SELECT COUNT(*) FROM aberturas WHERE lvretaguarda = 0) + (SELECT COUNT(*) FROM fechamentos \
WHERE lvretaguarda = 0)"
antes=$(sql "$MOV" "$POR_LER")
[ "$antes" -gt 0 ] || fail "a loja demo não tem movimento por ler"
ini_antes=$(stat -c %y "$R$CONFIG/DRAVOVEXA.ini")
sleep 1.1
read -r -a COMANDO <<<"$(mapear <<<"$EXEC")"
(cd "$R$ESTADO" && umask 0077 && exec env -i "${AMBIENTE[@]}" "${COMANDO[@]}") >"$T/servico.log" 2>&1 &
SERVICO=$!
falta=$antes
for _ in $(seq 480); do  # up to 2 minutes: the first cycle comes 10 s after going online
  falta=$(sql "$MOV" "$POR_LER")
  [ "$falta" -gt 0 ] && kill -0 "$SERVICO" 2>/dev/null || break
  sleep 0.25
done
kill -0 "$SERVICO" 2>/dev/null || { cat "$T/servico.log" >&2; fail "o serviço terminou sozinho"; }
# Support asks the running copy how it is.
ESTADO_JSON=$(no_ambiente "$P/QAR_DRAVO_VEXA" --status) || fail "--status com o serviço em execução"
grep -q '"online": true' <<<"$ESTADO_JSON" || fail "--status: $ESTADO_JSON"
kill -TERM "$SERVICO"
status=
for _ in $(seq 240); do
  if ! kill -0 "$SERVICO" 2>/dev/null; then
    set +e; wait "$SERVICO"; status=$?; set -e
    break
  fi
  sleep 0.25
done
SERVICO_LOG=$(cat "$T/servico.log")
[ -n "$status" ] || { echo "$SERVICO_LOG" >&2; fail "o serviço não terminou 60 s depois do SIGTERM"; }
SERVICO=
echo "$SERVICO_LOG" | tail -n 15
[ "$falta" -eq 0 ] || { echo "$SERVICO_LOG" >&2; fail "$falta de $antes registros do PDV ficaram por ler"; }
[ "$status" -eq 0 ] || { echo "$SERVICO_LOG" >&2; fail "status $status depois do SIGTERM"; }
grep -q '^.*Online$' <<<"$SERVICO_LOG" || fail "o serviço não ficou online"
set +e; no_ambiente "$P/QAR_DRAVO_VEXA" --status >/dev/null 2>&1; status=$?; set -e
[ "$status" -eq 3 ] || fail "--status depois do fim: status $status (esperado 3)"

# What reached the back office (the embedded engine of the package, in Classic mode).
fb() {
  printf 'SET HEADING OFF;\n%s;\n' "$1" |
    no_ambiente isql-fb -q -user SYSDBA "$BANCO" | tr -d ' \n'
}
itens=$(fb "SELECT COUNT(*) FROM TAB_PRODUTO_PDV")
erros=$(fb "SELECT COUNT(*) FROM TAB_OCORRENCIA_ONLINE WHERE NUM_TIPO = 2")
echo "registros do PDV lidos: $antes; itens na retaguarda: $itens; ocorrências de erro: $erros"
[ "$itens" -gt 0 ] || fail "nenhum item chegou a TAB_PRODUTO_PDV"
[ "$erros" -eq 0 ] || fail "$erros ocorrências de erro"

# The settings the service wrote when it closed went through the link into the
# configuration folder, which keeps its rights.
[ -L "$P/DRAVOVEXA.ini" ] && [ -L "$P/VIZIR.XML" ] || fail "as ligações da configuração foram trocadas por arquivos"
ini_depois=$(stat -c %y "$R$CONFIG/DRAVOVEXA.ini")
[ "$ini_depois" != "$ini_antes" ] || fail "o serviço não gravou DRAVOVEXA.ini ao fechar"
[ "$(stat -c %a "$R$CONFIG/DRAVOVEXA.ini")" = 600 ] || fail "DRAVOVEXA.ini com modo $(stat -c %a "$R$CONFIG/DRAVOVEXA.ini")"
privado "$X"
echo "ok: pacote instalado numa pasta limpa, serviço carregou a loja demo e terminou com SIGTERM"
