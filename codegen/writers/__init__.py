"""One writer module per table of codegen/."""
