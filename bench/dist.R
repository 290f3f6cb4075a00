# Peer: all-pairs difference counts with ape (read.dna + dist.dna, model "N").
#   Rscript dist.R FILE.fasta
args <- commandArgs(trailingOnly = TRUE)
suppressPackageStartupMessages(library(ape))
x <- read.dna(args[1], format = "fasta")
d <- dist.dna(x, model = "N")
cat(nrow(x), "sequences,", sum(as.vector(d) == 0), "pairs at distance 0\n")
