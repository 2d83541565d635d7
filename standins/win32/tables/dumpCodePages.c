// Dumps Windows's code-page conversions for codePageTables.py: every single
// byte and lead/trail pair of 1252, 932, 936, 949 and 950 converted to wide
// text (flags 0 and MB_ERR_INVALID_CHARS), and every UTF-16 unit converted
// back (flags 0 and WC_NO_BEST_FIT_CHARS, with the used-default flag). Writes
// cpNNN.txt into the current directory. Build and run on Windows or Wine:
//   x86_64-w64-mingw32-gcc-posix -O2 dumpCodePages.c -o dumpCodePages.exe
//   wine dumpCodePages.exe && python3 codePageTables.py compact . > codepages.txt
#include <windows.h>
#include <stdio.h>
static void dumpcp(UINT cp, FILE* f) {
  CPINFO info; GetCPInfo(cp, &info);
  fprintf(f, "CP %u max %u def %02x %02x lead", cp, info.MaxCharSize, info.DefaultChar[0], info.DefaultChar[1]);
  for (int i = 0; i < MAX_LEADBYTES && info.LeadByte[i]; i += 2) fprintf(f, " %02x-%02x", info.LeadByte[i], info.LeadByte[i+1]);
  fprintf(f, "\n");
  for (int b = 0; b < 256; ++b) {
    char s[1] = {(char)b}; WCHAR w[4];
    int n0 = MultiByteToWideChar(cp, 0, s, 1, w, 4);
    fprintf(f, "S %02x %d", b, n0); for (int i = 0; i < n0; ++i) fprintf(f, " %04x", w[i]);
    int n1 = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, s, 1, w, 4);
    fprintf(f, " | %d %lu", n1, n1 ? 0 : GetLastError()); for (int i = 0; i < n1; ++i) fprintf(f, " %04x", w[i]);
    fprintf(f, "\n");
    if (IsDBCSLeadByteEx(cp, b)) {
      for (int t = 0; t < 256; ++t) {
        char d[2] = {(char)b, (char)t};
        int m0 = MultiByteToWideChar(cp, 0, d, 2, w, 4);
        SetLastError(0);
        int m1 = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, d, 2, w + 2, 2);
        fprintf(f, "D %02x%02x %d", b, t, m0); for (int i = 0; i < m0; ++i) fprintf(f, " %04x", w[i]);
        fprintf(f, " | %d\n", m1);
      }
    }
  }
  for (int u = 0; u < 65536; ++u) {
    WCHAR w[1] = {(WCHAR)u}; char out[8]; BOOL used = 0; BOOL used2 = 0;
    int n0 = WideCharToMultiByte(cp, 0, w, 1, out, 8, NULL, &used);
    fprintf(f, "W %04x %d", u, n0); for (int i = 0; i < n0; ++i) fprintf(f, " %02x", (unsigned char)out[i]);
    int n1 = WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, w, 1, out, 8, NULL, &used2);
    fprintf(f, " u%d | %d", used, n1); for (int i = 0; i < n1; ++i) fprintf(f, " %02x", (unsigned char)out[i]);
    fprintf(f, " u%d\n", used2);
  }
}
int main(int argc, char** argv) {
  UINT cps[] = {1252, 932, 936, 949, 950};
  for (int i = 0; i < 5; ++i) {
    char name[64]; sprintf(name, "cp%u.txt", cps[i]);
    FILE* f = fopen(name, "w"); dumpcp(cps[i], f); fclose(f);
  }
  return 0;
}
