-- The tables and columns of the Talvenor database that PNRserver reads.
-- Load into an empty database:  psql -d talvenor_ag2 -f schema.sql
--
-- genome          one row per organism; protein_number is the count shown in
--                 the import dialog
-- protein         the proteins of a genome (short name, name, accession)
-- protein_state   the states of a protein
-- polypeptide     the amino-acid sequences
-- polypeptide2protein_state
--                 which polypeptides make up a protein state; a protein with
--                 several polypeptides is sent once per polypeptide
-- gene            only its existence is used

CREATE TABLE genome (
    genome_no      integer PRIMARY KEY,
    genome_name    text,
    protein_number integer
);
CREATE INDEX genome_by_name ON genome (genome_name);

CREATE TABLE protein (
    protein_no   integer PRIMARY KEY,
    genome_no    integer NOT NULL REFERENCES genome,
    short_name   text,
    protein_name text,
    protein_acc  text
);
CREATE INDEX protein_by_genome ON protein (genome_no);
CREATE INDEX protein_by_acc ON protein (protein_acc);

CREATE TABLE protein_state (
    protein_state_no integer PRIMARY KEY,
    protein_no       integer NOT NULL REFERENCES protein
);
CREATE INDEX protein_state_by_protein ON protein_state (protein_no);

CREATE TABLE polypeptide (
    polypeptide_no integer PRIMARY KEY,
    sequence       text
);

CREATE TABLE polypeptide2protein_state (
    protein_state_no integer NOT NULL REFERENCES protein_state,
    polypeptide_no   integer NOT NULL REFERENCES polypeptide,
    PRIMARY KEY (protein_state_no, polypeptide_no)
);

CREATE TABLE gene (
    gene_no integer PRIMARY KEY
);
