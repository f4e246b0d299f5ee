// advasm: assembles a script source into the files of a compiled game (placeholder).
int main() { return 0; }
