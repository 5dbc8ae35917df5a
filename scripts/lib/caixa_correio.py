#!/usr/bin/python3
"""A local SMTP server over TLS that keeps every message it receives.

Used by the tests of the critics e-mail and as the demo's mail catcher. Run it with the
system interpreter (/usr/bin/python3), which has python3-aiosmtpd:

    /usr/bin/python3 caixa_correio.py --pasta DIR [--porta N] [--starttls]
        [--certificado CERT.pem --chave CHAVE.pem] [--usuario U --senha S]
        [--recusar-destinatario TEXTO]

--porta 0 (the default) picks a free port. Without --starttls the server speaks TLS from
the first byte (implicit TLS, as on port 465). Without --certificado/--chave it makes a
self-signed certificate for "localhost" (DNS:localhost, IP:127.0.0.1; --nome gives
another name, to see a client refuse a name its certificate does not cover) in DIR
(certificado.pem, chave.pem); a client trusts it by taking certificado.pem as its CA
file. With --usuario, a login (AUTH PLAIN or LOGIN) is required and a wrong one is
answered with 535; the password may come from the environment variable
CAIXA_CORREIO_SENHA instead of --senha, which keeps it out of the process list.
--recusar-destinatario refuses (550) every recipient whose address contains TEXTO, so a
client's handling of a refused delivery can be seen.

Each message is saved in DIR as NNNN.eml (as received) and NNNN.json: the envelope
(envelope_de, envelope_para), the login, the headers From, Reply-To, To and Subject
decoded, the content type with its charset ("text/plain; charset=utf-8"), and the body
with its transfer encoding undone and decoded from its charset (corpo), all read with
Python's own email package.

When it listens it prints one line "PORTA <n>" on standard output. It runs until it is
killed (SIGTERM or SIGINT).
"""

import argparse
import asyncio
import email
import email.policy
import json
import logging
import os
import signal
import ssl
import subprocess
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def certificado_autoassinado(pasta, nome):
    cert = os.path.join(pasta, "certificado.pem")
    chave = os.path.join(pasta, "chave.pem")
    nomes = "DNS:localhost,IP:127.0.0.1" if nome == "localhost" else f"DNS:{nome}"
    if not (os.path.exists(cert) and os.path.exists(chave)):
        subprocess.run(
            ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
             "-nodes", "-days", "30", "-subj", f"/CN={nome}", "-addext", f"subjectAltName={nomes}",
             "-keyout", chave, "-out", cert],
            check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return cert, chave


class Caixa:
    """Saves every message of the session under the next free number."""

    def __init__(self, pasta, recusar):
        self.pasta = pasta
        self.recusar = recusar
        numeros = [int(n[:4]) for n in os.listdir(pasta) if n.endswith(".json") and n[:4].isdigit()]
        self.proximo = max(numeros, default=0) + 1

    async def handle_RCPT(self, server, session, envelope, endereco, opcoes):
        if self.recusar and self.recusar in endereco:
            return "550 Destinatario recusado"
        envelope.rcpt_tos.append(endereco)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        numero = self.proximo
        self.proximo += 1
        base = os.path.join(self.pasta, f"{numero:04d}")
        bruta = envelope.original_content or envelope.content
        with open(base + ".eml", "wb") as f:
            f.write(bruta)

        msg = email.message_from_bytes(bruta, policy=email.policy.default)
        corpo = msg.get_payload(decode=True) or b""
        charset = msg.get_content_charset() or "us-ascii"
        login = session.auth_data.login.decode("utf-8", "replace") if isinstance(session.auth_data, LoginPassword) else None
        dados = {
            "envelope_de": envelope.mail_from,
            "envelope_para": envelope.rcpt_tos,
            "login": login,
            "de": str(msg.get("From", "")),
            "responder_para": str(msg.get("Reply-To", "")),
            "para": str(msg.get("To", "")),
            "assunto": str(msg.get("Subject", "")),
            "tipo_conteudo": f"{msg.get_content_type()}; charset={charset}",
            "corpo": corpo.decode(charset, "replace"),
        }
        # Written under another name first: whoever watches the folder sees whole files.
        with open(base + ".json.tmp", "w", encoding="utf-8") as f:
            json.dump(dados, f, ensure_ascii=False, indent=1)
        os.replace(base + ".json.tmp", base + ".json")
        return "250 Mensagem recebida"


def autenticador(usuario, senha):
    def verificar(server, session, envelope, mecanismo, credenciais):
        ok = (isinstance(credenciais, LoginPassword)
              and credenciais.login == usuario.encode() and credenciais.password == senha.encode())
        return AuthResult(success=ok, handled=False, auth_data=credenciais if ok else None)
    return verificar


async def servir(args, contexto, senha):
    loop = asyncio.get_running_loop()
    caixa = Caixa(args.pasta, args.recusar_destinatario)
    opcoes = dict(hostname="localhost", loop=loop)
    if args.usuario:
        opcoes.update(authenticator=autenticador(args.usuario, senha), auth_required=True)
    if args.starttls:
        opcoes.update(tls_context=contexto, require_starttls=True)
    else:
        # The whole connection is TLS already; aiosmtpd only knows about STARTTLS.
        opcoes.update(auth_require_tls=False)

    servidor = await loop.create_server(lambda: SMTP(caixa, **opcoes), host=args.endereco, port=args.porta,
                                        ssl=None if args.starttls else contexto)
    print(f"PORTA {servidor.sockets[0].getsockname()[1]}", flush=True)
    parar = asyncio.Event()
    for sinal in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sinal, parar.set)
    await parar.wait()
    servidor.close()


def main():
    parser = argparse.ArgumentParser(description="Servidor SMTP local com TLS que guarda as mensagens recebidas.")
    parser.add_argument("--pasta", required=True, help="pasta onde cada mensagem é gravada")
    parser.add_argument("--porta", type=int, default=0, help="porta (0: uma livre, mostrada na saída)")
    parser.add_argument("--endereco", default="127.0.0.1", help="endereço em que escuta (padrão 127.0.0.1)")
    parser.add_argument("--starttls", action="store_true", help="STARTTLS em vez de TLS implícito")
    parser.add_argument("--certificado", help="certificado PEM (padrão: um autoassinado para localhost)")
    parser.add_argument("--chave", help="chave PEM do certificado")
    parser.add_argument("--nome", default="localhost",
                        help="nome do certificado autoassinado (padrão localhost, que cobre também 127.0.0.1)")
    parser.add_argument("--usuario", help="exige login com este usuário")
    parser.add_argument("--senha", help="senha do login (ou a variável CAIXA_CORREIO_SENHA)")
    parser.add_argument("--recusar-destinatario", metavar="TEXTO", help="recusa os destinatários que contêm TEXTO")
    args = parser.parse_args()

    os.makedirs(args.pasta, exist_ok=True)
    if bool(args.certificado) != bool(args.chave):
        parser.error("--certificado e --chave vão juntos")
    cert, chave = (args.certificado, args.chave) if args.certificado else certificado_autoassinado(args.pasta, args.nome)
    senha = args.senha if args.senha is not None else os.environ.get("CAIXA_CORREIO_SENHA", "")

    contexto = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    contexto.minimum_version = ssl.TLSVersion.TLSv1_2
    contexto.load_cert_chain(cert, chave)

    # Login without STARTTLS is what implicit TLS is for: aiosmtpd's warning does not apply.
    warnings.simplefilter("ignore")
    logging.getLogger("mail.log").setLevel(logging.ERROR)
    asyncio.run(servir(args, contexto, senha))


if __name__ == "__main__":
    sys.exit(main())
