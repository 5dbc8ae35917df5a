-- Point-of-sale control database (MariaDB/MySQL, InnoDB, utf8mb4): stores, tax codes,
-- the binding of tax codes to the back office and the payment methods. Lives on the
-- same server as the movement database. The loader runs this file inside the database
-- it created; the file chooses no database.

-- Stores of the point of sale. cgc: CNPJ as the point of sale keeps it (the back
-- office matches it with TAB_LOJA.NUM_CGC); versao: software version (5000 or later:
-- the movement database has the nfce table).
CREATE TABLE pf_loja (
  nroloja        INT NOT NULL,
  cgc            VARCHAR(18) NOT NULL,
  razao          VARCHAR(60) NULL,
  nome_fantasia  VARCHAR(60) NULL,
  versao         INT NULL,
  PRIMARY KEY (nroloja)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Point-of-sale tax codes. percentual: ICMS rate with two decimals (18.00);
-- Identificacao: situation, 'F' substitution, 'I' exempt, 'N' not taxed, anything
-- else taxed; sittrib: tax situation code (three characters).
CREATE TABLE tributacoes (
  codigo         VARCHAR(3) NOT NULL,
  percentual     DECIMAL(5,2) NOT NULL DEFAULT 0,
  sittrib        CHAR(3) NULL,
  Identificacao  CHAR(1) NULL,
  PRIMARY KEY (codigo)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Binding of point-of-sale tax codes (tributacao) to back-office tax codes (codTrib,
-- TAB_TRIBUTACAO.COD_TRIBUTACAO_PDV) per store; tiporetag = kind of back office (16).
CREATE TABLE converteTributacao (
  nroloja     INT NOT NULL,
  tributacao  VARCHAR(3) NOT NULL,
  codTrib     VARCHAR(5) NULL,
  tiporetag   INT NOT NULL,
  PRIMARY KEY (nroloja, tiporetag, tributacao)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Payment methods. referencia = the back office's payment key (TAB_ENTIDADE_LOJA.DES_TECLA
-- is referencia left-filled with "0" to two digits); contravale 1 = change given as a
-- voucher.
CREATE TABLE meiospagto (
  codigo      INT NOT NULL,
  referencia  INT NULL,
  contravale  TINYINT(1) NOT NULL DEFAULT 0,
  PRIMARY KEY (codigo)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
