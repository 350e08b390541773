/*
 * Decides which files a simple command may write, from its words. writesOf looks the program up
 * among the table's rows, each a name, a Kind, a Syntax and an option description. programWrites
 * then reads the remaining words by the row's kind. An empty list means no write the table can
 * see; nothing means what the command does cannot be told or is refused. The descriptions are
 * parsed into Programs on the first lookup. git is read in two steps: its global options through
 * the "git" row, the rest through the row named "git <command>". onlyLocale, mayWidenPatterns and
 * isShell answer side questions about assignments, shell settings and shell names.
 */
#include "Shell/ProgramTable.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Foundation/TextUtf8.h"
#include "Shell/AwkProgram.h"
#include "Shell/GitCommand.h"
#include "Shell/OptionReader.h"
#include "Shell/SedScript.h"

namespace corvane::ProgramTable {

namespace {

using OptionReader::Option;
using OptionReader::Role;
using OptionReader::Syntax;
using ShellWords::Word;

// How a program's words beyond its options are read.
enum class Kind {
    // Unlike an onlyReads row, a reads row still has its words checked by programWrites: an untold
    // word, or one the shell splits into fields, leaves the command unproven, and its options are
    // read so that a writing or refused one counts.
    reads,      // its operands are files it reads
    onlyReads,  // every option and operand it has only reads: any words the shell makes of a pattern
                // or an expansion, whatever options and paths they become, are read
    text,       // every word is text it prints, compares or changes folder by; none names a file
    condition,  // test, "[" and "[[": text, unless a word is read as arithmetic
    printf,     // text, unless it assigns a variable or reads a word as arithmetic
    uniq,       // "uniq IN OUT" writes OUT
    copies,     // cp: writes its destination
    // programWrites hands these words to findWrites before any reading by the row's options.
    find,       // paths, then an expression of tests and actions
    sed,        // a script, then files
    awk,        // a program, then files and assignments
    less,       // files; "+" runs a command of its own
    // zsh patterns are let through for git, because the command's own row checks the words again
    // against its kind.
    git,        // global options, then a row "git <command>"
    // Read by the row's options like the others, then accepted only when an option gives the
    // message.
    commit,     // git commit, with its message given (else it runs an editor)
};

// GNU's getopt_long: options anywhere before "--", letters in clusters, values joined or next,
// long names cut short.
constexpr Syntax kGnu{};
// A word such as "-5" is skipped as a count rather than read as letters, so "head -5 f" reads as
// the operand f alone.
constexpr Syntax kGnuWithNumbers{.numbers = true};
// The first operand ends the options, long names are spelled whole (awk).
constexpr Syntax kPosix{.permutes = false, .abbreviations = false};
// Like kGnu except that "--colo" is not taken for "--color": byName needs the name spelled
// exactly.
constexpr Syntax kWholeNames{.abbreviations = false};
// tree: each letter of a cluster that takes a value takes the next word, in order.
constexpr Syntax kTree{.joinedValues = false, .abbreviations = false};
// Every word that begins with "-" goes to readLong after one dash, so "-name x" is the long name
// "name" taking x, "-d" is the letter d, and neither clusters nor "--" apply.
constexpr Syntax kFind{.abbreviations = false, .singleDash = true};

// A row's name is looked up exactly as written, so "git status", with its space, is reached only
// through gitWrites, which puts "git " before the command. options and moreOptions are parsed and
// joined into one list.
struct Row {
    std::string_view name;
    Kind kind;
    Syntax syntax;
    std::string_view options;        // see OptionReader::optionsOf
    std::string_view moreOptions{};  // shared by several rows
};

// Shared by the checksum rows; b2sum adds its "l,length=" through moreOptions.
constexpr std::string_view kChecksumOptions =
    "b,binary c,check tag t,text z,zero ignore-missing quiet status strict w,warn help version";
// Shared by grep, egrep and fgrep; "i,y,ignore-case" gives one option both letters, i and y.
constexpr std::string_view kGrepOptions =
    "E,extended-regexp F,fixed-strings G,basic-regexp P,perl-regexp e,regexp= f,file= i,y,ignore-case "
    "no-ignore-case w,word-regexp x,line-regexp z,null-data s,no-messages v,invert-match V,version help "
    "m,max-count= b,byte-offset n,line-number line-buffered H,with-filename h,no-filename label= o,only-matching "
    "q,quiet,silent binary-files= a,text I d,directories= D,devices= r,recursive R,dereference-recursive include= "
    "exclude= exclude-from= exclude-dir= L,files-without-match l,files-with-matches c,count T,initial-tab Z,null "
    "B,before-context= A,after-context= C,context= group-separator= no-group-separator color,colour? U,binary";
// awk: only the options every awk reads alike; a program from a file cannot be read here.
constexpr std::string_view kAwkOptions = "F= v= !f";
// git diff's options, which log and show take too. Writing a file, and running an external
// diff or a conversion filter, are refused.
constexpr std::string_view kGitDiffOptions =
    "p,u,patch s,no-patch U,unified? raw patch-with-raw patch-with-stat stat? compact-summary numstat shortstat "
    "dirstat? X? cumulative dirstat-by-file? summary name-only name-status submodule? color? no-color color-moved? "
    "no-color-moved color-moved-ws= no-color-moved-ws word-diff? word-diff-regex= color-words? no-renames "
    "rename-empty no-rename-empty check ws-error-highlight= full-index binary abbrev? no-abbrev "
    "B,break-rewrites? M,find-renames? C,find-copies? find-copies-harder D,irreversible-delete l= diff-filter= S= "
    "G= find-object= pickaxe-all pickaxe-regex O= skip-to= rotate-to= R relative? no-relative a,text "
    "ignore-cr-at-eol ignore-space-at-eol b,ignore-space-change w,ignore-all-space ignore-blank-lines "
    "I,ignore-matching-lines= inter-hunk-context= W,function-context exit-code quiet no-ext-diff no-textconv "
    "ignore-submodules? src-prefix= dst-prefix= no-prefix default-prefix line-prefix= ita-invisible-in-index "
    "ita-visible-in-index minimal patience histogram anchored= diff-algorithm= z output-indicator-new= "
    "output-indicator-old= output-indicator-context= !output= !ext-diff !textconv";
// git log's and show's own options (the walk of the history and the commits' format).
constexpr std::string_view kGitLogOptions =
    "n,max-count= skip= since= after= until= before= author= committer= grep-reflog= grep= all-match invert-grep "
    "i,regexp-ignore-case basic-regexp E,extended-regexp F,fixed-strings P,perl-regexp remove-empty merges "
    "no-merges min-parents= max-parents= no-min-parents no-max-parents first-parent exclude-first-parent-only not "
    "all branches? tags? remotes? glob= exclude= reflog alternate-refs single-worktree ignore-missing bisect stdin "
    "cherry-mark cherry-pick left-only right-only cherry g,walk-reflogs merge boundary simplify-by-decoration "
    "full-history dense sparse simplify-merges ancestry-path? show-pulls no-walk? do-walk topo-order date-order "
    "author-date-order reverse oneline pretty? format= abbrev-commit no-abbrev-commit encoding= expand-tabs? "
    "no-expand-tabs notes? no-notes show-notes? standard-notes no-standard-notes relative-date date= parents "
    "children left-right graph show-linear-break? decorate? no-decorate decorate-refs= decorate-refs-exclude= "
    "clear-decorations source mailmap use-mailmap no-mailmap no-use-mailmap full-diff log-size L= follow m c cc dd "
    "diff-merges= no-diff-merges combined-all-paths remerge-diff? t root since-as-filter=";

// The programs of the table, each with its options as its manual and "--help" give them on
// Debian 12 (GNU coreutils, grep, diffutils, findutils and sed, tree, file, ripgrep, jq, less,
// git). An option a row does not list leaves the command unproven, but in the rows of programs
// none of whose options writes or runs anything (`onlyReads`: diff is not one, "--paginate" runs
// pr; nor ripgrep's "--pre", file's "-C", tree's "-o", less's log, sort's "-o").
constexpr std::array kRows{
    Row{"cat", Kind::onlyReads, kGnu,
        "A,show-all b,number-nonblank e E,show-ends n,number s,squeeze-blank t T,show-tabs u v,show-nonprinting help "
        "version"},
    Row{"head", Kind::onlyReads, kGnuWithNumbers,
        "c,bytes= n,lines= q,quiet,silent v,verbose z,zero-terminated help version"},
    Row{"tail", Kind::onlyReads, kGnuWithNumbers,
        "c,bytes= f follow? F max-unchanged-stats= n,lines= pid= q,quiet,silent retry s,sleep-interval= v,verbose "
        "z,zero-terminated help version"},
    Row{"ls", Kind::onlyReads, kGnu,
        "a,all A,almost-all author b,escape block-size= B,ignore-backups c C color? d,directory D,dired f F "
        "classify? file-type format= full-time g group-directories-first G,no-group h,human-readable si "
        "H,dereference-command-line dereference-command-line-symlink-to-dir hide= hyperlink? indicator-style= "
        "i,inode I,ignore= k,kibibytes l L,dereference m n,numeric-uid-gid N,literal o p q,hide-control-chars "
        "show-control-chars Q,quote-name quoting-style= r,reverse R,recursive s,size S sort= time= time-style= t "
        "T,tabsize= u U v w,width= x X Z,context zero 1 help version"},
    Row{"stat", Kind::onlyReads, kGnu, "L,dereference f,file-system cached= c,format= printf= t,terse help version"},
    Row{"wc", Kind::onlyReads, kGnu, "c,bytes m,chars l,lines files0-from= L,max-line-length w,words help version"},
    Row{"md5sum", Kind::onlyReads, kGnu, kChecksumOptions},
    Row{"sha1sum", Kind::onlyReads, kGnu, kChecksumOptions},
    Row{"sha224sum", Kind::onlyReads, kGnu, kChecksumOptions},
    Row{"sha256sum", Kind::onlyReads, kGnu, kChecksumOptions},
    Row{"sha384sum", Kind::onlyReads, kGnu, kChecksumOptions},
    Row{"sha512sum", Kind::onlyReads, kGnu, kChecksumOptions},
    Row{"b2sum", Kind::onlyReads, kGnu, kChecksumOptions, "l,length="},
    Row{"cksum", Kind::onlyReads, kGnu,
        "a,algorithm= c,check l,length= tag untagged z,zero ignore-missing quiet status strict w,warn debug help "
        "version"},
    Row{"realpath", Kind::onlyReads, kGnu,
        "e,canonicalize-existing m,canonicalize-missing L,logical P,physical q,quiet relative-to= relative-base= "
        "s,strip,no-symlinks z,zero help version"},
    Row{"readlink", Kind::onlyReads, kGnu,
        "f,canonicalize e,canonicalize-existing m,canonicalize-missing n,no-newline q,quiet s,silent v,verbose "
        "z,zero help version"},
    Row{"basename", Kind::onlyReads, kGnu, "a,multiple s,suffix= z,zero help version"},
    Row{"dirname", Kind::onlyReads, kGnu, "z,zero help version"},
    Row{"du", Kind::onlyReads, kGnu,
        "0,null a,all apparent-size B,block-size= b,bytes c,total D,dereference-args d,max-depth= files0-from= H "
        "h,human-readable inodes k L,dereference l,count-links m P,no-dereference S,separate-dirs si s,summarize "
        "t,threshold= time? time-style= X,exclude-from= exclude= x,one-file-system help version"},
    Row{"cut", Kind::onlyReads, kGnu,
        "b,bytes= c,characters= d,delimiter= f,fields= n complement s,only-delimited output-delimiter= "
        "z,zero-terminated help version"},
    Row{"tr", Kind::onlyReads, kGnu, "c,C,complement d,delete s,squeeze-repeats t,truncate-set1 help version"},
    Row{"nl", Kind::onlyReads, kGnu,
        "b,body-numbering= d,section-delimiter= f,footer-numbering= h,header-numbering= i,line-increment= "
        "l,join-blank-lines= n,number-format= p,no-renumber s,number-separator= v,starting-line-number= "
        "w,number-width= help version"},
    Row{"grep", Kind::onlyReads, kGnuWithNumbers, kGrepOptions},
    Row{"egrep", Kind::onlyReads, kGnuWithNumbers, kGrepOptions},
    Row{"fgrep", Kind::onlyReads, kGnuWithNumbers, kGrepOptions},
    Row{"diff", Kind::reads, kGnu,
        "normal q,brief s,report-identical-files c C= context? u U= unified? e,ed n,rcs y,side-by-side W,width= "
        "left-column suppress-common-lines p,show-c-function F,show-function-line= label= t,expand-tabs T,initial-tab "
        "tabsize= suppress-blank-empty l,paginate r,recursive no-dereference N,new-file unidirectional-new-file "
        "ignore-file-name-case no-ignore-file-name-case x,exclude= X,exclude-from= S,starting-file= from-file= "
        "to-file= i,ignore-case E,ignore-tab-expansion Z,ignore-trailing-space b,ignore-space-change "
        "w,ignore-all-space B,ignore-blank-lines I,ignore-matching-lines= a,text strip-trailing-cr D,ifdef= "
        "line-format= old-line-format= new-line-format= unchanged-line-format= old-group-format= new-group-format= "
        "unchanged-group-format= changed-group-format= d,minimal horizon-lines= speed-large-files color? palette= "
        "help v,version"},
    Row{"cmp", Kind::onlyReads, kGnu,
        "b,print-bytes i,ignore-initial= l,verbose n,bytes= s,quiet,silent help v,version"},
    Row{"sort", Kind::reads, kGnu,
        "b,ignore-leading-blanks d,dictionary-order f,ignore-case g,general-numeric-sort i,ignore-nonprinting "
        "M,month-sort h,human-numeric-sort n,numeric-sort R,random-sort random-source= r,reverse sort= "
        "V,version-sort batch-size= c check? C !compress-program= debug files0-from= k,key= m,merge >o,output= "
        "s,stable S,buffer-size= t,field-separator= !T,temporary-directory= parallel= u,unique z,zero-terminated "
        "help version"},
    Row{"uniq", Kind::uniq, kGnuWithNumbers,
        "c,count d,repeated D all-repeated? f,skip-fields= group? i,ignore-case s,skip-chars= u,unique "
        "z,zero-terminated w,check-chars= help version"},
    // Copying folders, making links (or copying a link as a link) and backups are refused.
    Row{"cp", Kind::copies, kGnu,
        "!a,archive attributes-only !backup? !b copy-contents !d debug f,force i,interactive H !l,link L,dereference "
        "n,no-clobber !P,no-dereference p ~preserve? no-preserve= !parents !R,r,recursive reflink? remove-destination "
        "sparse= strip-trailing-slashes !s,symbolic-link !S,suffix= @t,target-directory= ^T,no-target-directory u "
        "update? v,verbose x,one-file-system Z context? keep-directory-symlink help version"},
    Row{"file", Kind::reads, kGnu,
        "b,brief c,checking-printout !C,compile d,debug e,exclude= exclude-quiet= E extension f,files-from= "
        "F,separator= h,no-dereference i,mime mime-type mime-encoding apple k,keep-going l,list L,dereference "
        "m,magic-file= n,no-buffer N,no-pad 0,print0 !p,preserve-date P,parameter= r,raw s,special-files "
        "S,no-sandbox v,version z,uncompress Z,uncompress-noreport help"},
    Row{"tree", Kind::reads, kTree,
        "a d l f x L= !R P= I= gitignore gitfile= ignore-case matchdirs metafirst prune info infofile= noreport "
        "charset= filelimit= !o q N Q p u g s h si du D timefmt= F inodes device v t c U r dirsfirst filesfirst sort= "
        "i A S n C X J H= T= nolinks hintro= houtro= fromfile fflinks version help"},
    Row{"rg", Kind::reads, kWholeNames,
        "A,after-context= B,before-context= b,byte-offset s,case-sensitive C,context= c,count E,encoding= f,file= "
        "l,files-with-matches F,fixed-strings L,follow g,glob= h,help .,hidden i,ignore-case v,invert-match "
        "n,line-number x,line-regexp M,max-columns= m,max-count= U,multiline I,no-filename N,no-line-number 0,null "
        "o,only-matching P,pcre2 p,pretty q,quiet e,regexp= r,replace= z,search-zip S,smart-case a,text j,threads= "
        "t,type= T,type-not= u,unrestricted V,version H,with-filename w,word-regexp auto-hybrid-regex binary "
        "block-buffered color= colors= column context-separator= count-matches crlf debug trace dfa-size-limit= "
        "engine= field-context-separator= field-match-separator= files files-without-match glob-case-insensitive "
        "heading iglob= ignore-file= ignore-file-case-insensitive include-zero json line-buffered "
        "max-columns-preview max-depth= max-filesize= mmap multiline-dotall no-config no-heading no-ignore "
        "no-ignore-dot no-ignore-exclude no-ignore-files no-ignore-global no-ignore-messages no-ignore-parent "
        "no-ignore-vcs no-messages no-mmap no-pcre2-unicode no-require-git no-unicode null-data one-file-system "
        "passthru path-separator= pcre2-version !pre= pre-glob= regex-size-limit= sort= sortr= sort-files stats "
        "trim type-add= type-clear= type-list vimgrep no-hidden no-follow no-text no-binary no-column no-crlf "
        "no-fixed-strings no-invert-match no-json no-pcre2 no-pre no-search-zip no-sort-files no-trim "
        "no-auto-hybrid-regex no-context-separator no-include-zero no-multiline no-multiline-dotall "
        "no-one-file-system no-glob-case-insensitive no-ignore-file-case-insensitive no-line-buffered "
        "no-block-buffered no-max-columns-preview no-encoding !hostname-bin="},
    Row{"jq", Kind::onlyReads, kWholeNames,
        "e,exit-status n,null-input r,raw-output j,join-output a,ascii-output s,slurp c,compact-output "
        "C,color-output M,monochrome-output S,sort-keys R,raw-input h,help tab indent= arg+ argjson+ slurpfile+ "
        "rawfile+ argfile+ args jsonargs seq stream unbuffered L= f,from-file run-tests version "
        "debug-dump-disasm debug-trace"},
    Row{"less", Kind::less, kGnu,
        "a,search-skip-screen A,SEARCH-SKIP-SCREEN b,buffers= B,auto-buffers c,clear-screen C,CLEAR-SCREEN d,dumb "
        "D,color= e,quit-at-eof E,QUIT-AT-EOF f,force F,quit-if-one-screen g,hilite-search G,HILITE-SEARCH "
        "h,max-back-scroll= i,ignore-case I,IGNORE-CASE j,jump-target= J,status-column !k,lesskey-file= "
        "!lesskey-src= K,quit-on-intr L,no-lessopen m,long-prompt M,LONG-PROMPT n,line-numbers N,LINE-NUMBERS "
        "!o,log-file= !O,LOG-FILE= p,pattern= P,prompt= q,quiet,silent Q,QUIET,SILENT r,raw-control-chars "
        "R,RAW-CONTROL-CHARS s,squeeze-blank-lines S,chop-long-lines t,tag= T,tag-file= u,underline-special "
        "U,UNDERLINE-SPECIAL V,version w,hilite-unread W,HILITE-UNREAD x,tabs= X,no-init y,max-forw-scroll= "
        "z,window= ~,tilde #,shift= mouse wheel-lines= use-color incsearch line-num-width= status-col-width= "
        "no-histdups no-number-headers redraw-on-quit rscroll= save-marks search-options= exit-follow-on-close "
        "file-size follow-name header= no-keypad no-vbell help"},
    Row{"sed", Kind::sed, kGnu,
        "n,quiet,silent debug %e,expression= !f,file= follow-symlinks !i,in-place? l,line-length= posix "
        "E,r,regexp-extended s,separate sandbox u,unbuffered z,null-data help version"},
    Row{"awk", Kind::awk, kPosix, kAwkOptions},
    Row{"gawk", Kind::awk, kPosix, kAwkOptions},
    Row{"mawk", Kind::awk, kPosix, kAwkOptions},
    Row{"nawk", Kind::awk, kPosix, kAwkOptions},
    Row{"find", Kind::find, kFind,
        "daystart follow nowarn regextype= warn depth d files0-from= maxdepth= mindepth= mount noleaf xdev "
        "ignore_readdir_race noignore_readdir_race amin= anewer= atime= cmin= cnewer= context= ctime= empty false "
        "fstype= gid= group= ilname= iname= inum= iwholename= iregex= ipath= links= lname= mmin= mtime= name= newer= "
        "nouser nogroup path= perm= regex= readable writable executable wholename= size= true type= uid= used= user= "
        "xtype= newerat= newerct= newermt= newerBt= neweraa= newerac= neweram= neweraB= newerca= newercc= newercm= "
        "newercB= newerma= newermc= newermm= newermB= newerBa= newerBc= newerBm= newerBB= print print0 printf= ls "
        "prune quit not and a or o !delete !exec !execdir !ok !okdir !fprint= !fprint0= !fprintf+ !fls= help "
        "version"},
    Row{"echo", Kind::text, kGnu, ""},
    Row{"true", Kind::text, kGnu, ""},
    Row{"false", Kind::text, kGnu, ""},
    Row{":", Kind::text, kGnu, ""},
    Row{"pwd", Kind::text, kGnu, ""},
    Row{"cd", Kind::text, kGnu, ""},
    Row{"pushd", Kind::text, kGnu, ""},
    Row{"popd", Kind::text, kGnu, ""},
    Row{"which", Kind::text, kGnu, ""},
    Row{"type", Kind::text, kGnu, ""},
    Row{"test", Kind::condition, kGnu, ""},
    Row{"[", Kind::condition, kGnu, ""},
    Row{"[[", Kind::condition, kGnu, ""},
    Row{"printf", Kind::printf, kGnu, ""},
    Row{"git", Kind::git, GitCommand::kGlobalSyntax, GitCommand::kGlobalOptions},
    Row{"git status", Kind::reads, kGnu,
        "s,short b,branch show-stash porcelain? long v,verbose u,untracked-files? ignore-submodules? ignored? z "
        "column? no-column ahead-behind no-ahead-behind renames no-renames find-renames?"},
    Row{"git diff", Kind::reads, kGnuWithNumbers, "cached staged no-index merge-base 0 1,base 2,ours 3,theirs",
        kGitDiffOptions},
    Row{"git log", Kind::reads, kGnuWithNumbers, kGitLogOptions, kGitDiffOptions},
    Row{"git show", Kind::reads, kGnuWithNumbers, kGitLogOptions, kGitDiffOptions},
    Row{"git blame", Kind::reads, kGnu,
        "b root show-stats score-debug f,show-name n,show-number p,porcelain line-porcelain c t l s e,show-email w "
        "incremental M? C? L= S= reverse= first-parent encoding= contents= date= progress no-progress ignore-rev= "
        "ignore-revs-file= color-lines color-by-age abbrev? minimal"},
    Row{"git ls-files", Kind::reads, kGnu,
        "c,cached d,deleted m,modified o,others i,ignored s,stage k,killed u,unmerged directory no-empty-directory "
        "eol z t v f x,exclude= X,exclude-from= exclude-per-directory= exclude-standard error-unmatch with-tree= "
        "full-name recurse-submodules abbrev? format= deduplicate sparse debug resolve-undo"},
    Row{"git rev-parse", Kind::text, kGnu, ""},
    Row{"git grep", Kind::reads, kGnuWithNumbers,
        "cached no-index untracked no-exclude-standard exclude-standard recurse-submodules a,text !textconv "
        "no-textconv i,ignore-case I max-depth= r,recursive no-recursive w,word-regexp v,invert-match h H full-name "
        "E,extended-regexp G,basic-regexp F,fixed-strings P,perl-regexp n,line-number column "
        "l,files-with-matches,name-only L,files-without-match z,null o,only-matching c,count color? no-color break "
        "heading p,show-function W,function-context A,after-context= B,before-context= C,context= threads= f= e= and "
        "or not q,quiet all-match !O,open-files-in-pager? m,max-count="},
    Row{"git add", Kind::reads, kGnu,
        "n,dry-run v,verbose f,force sparse !i,interactive !p,patch !e,edit u,update A,all,no-ignore-removal "
        "no-all,ignore-removal N,intent-to-add refresh ignore-errors ignore-missing no-warn-embedded-repo "
        "renormalize chmod= pathspec-from-file= pathspec-file-nul"},
    Row{"git commit", Kind::commit, kGnu,
        "a,all !p,patch !interactive C,reuse-message= !c,reedit-message= fixup= squash= reset-author short branch "
        "porcelain long z,null F,file= author= date= m,message= !t,template= s,signoff no-signoff trailer= "
        "n,no-verify verify allow-empty allow-empty-message cleanup= !e,edit no-edit amend no-post-rewrite "
        "i,include o,only pathspec-from-file= pathspec-file-nul u,untracked-files? v,verbose q,quiet dry-run status "
        "no-status !S,gpg-sign? no-gpg-sign"},
};

// A row with its description parsed. row points into kRows, which has static storage, and the
// option names are views into the row's string literals, so both stay valid for as long as the
// program runs.
struct Program {
    const Row* row;
    std::vector<Option> options;
};

// The map is built on the first call and only read afterwards; C++ initializes a function-local
// static once, even when calls come at the same time. Its keys view the rows' names. A name no row
// has, such as "vim" or "git push", gives null.
const Program* programNamed(std::string_view name) {
    static const std::unordered_map<std::string_view, Program> programs = [] {
        std::unordered_map<std::string_view, Program> all;
        for (const Row& row : kRows) {
            // The row's own options come first. byLetter and byName take the first option that
            // lists a letter or a name, so where a shared list repeats one, the row's own wins.
            std::vector<Option> options = OptionReader::optionsOf(row.options);
            std::vector<Option> more = OptionReader::optionsOf(row.moreOptions);
            options.insert(options.end(), more.begin(), more.end());
            all.emplace(row.name, Program{&row, std::move(options)});
        }
        return all;
    }();
    const auto found = programs.find(name);
    return found == programs.end() ? nullptr : &found->second;
}

using Writes = std::optional<std::vector<Write>>;
using Words = std::span<const Word>;

// True when any option read has the role; copyWrites uses it for cp's -T.
bool given(const OptionReader::Reading& reading, Role role) {
    return std::any_of(reading.options.begin(), reading.options.end(),
                       [&](const OptionReader::Given& g) { return g.option->role == role; });
}

// The writes its options' values make; nothing when an option is refused.
Writes optionWrites(const OptionReader::Reading& reading) {
    // A refused option anywhere turns the whole answer into nothing, even after a writing option
    // has already given a write: "sort -o out --compress-program=gzip" gives nothing, not a write
    // to out. Each writes option adds one write of its first value, with no source.
    std::vector<Write> writes;
    for (const OptionReader::Given& option : reading.options) {
        if (option.option->role == Role::refused) return std::nullopt;
        if (option.option->role == Role::writes) writes.push_back(Write{option.values.front(), std::nullopt});
    }
    return writes;
}

// Whether the word is a number as written, which arithmetic reads as nothing but itself: digits
// with a sign, and with `fraction`, one "." among them.
bool isLiteralNumber(const Word& word, bool fraction) {
    // "-12", "+7" and, with fraction, "3.5" or ".5" pass. "-", "1.2.3", "0x10" and "1e3" do not. A
    // word that is untold or splits into fields never passes.
    std::string_view text = word.text;
    if (!word.known || word.fields) return false;
    if (text.starts_with('-') || text.starts_with('+')) text.remove_prefix(1);
    std::size_t digits = 0;
    std::size_t points = 0;
    for (const char c : text) {
        if (Text::isAsciiDigit(c)) {
            ++digits;
        } else if (c == '.' && fraction && points == 0) {
            ++points;
        } else {
            return false;
        }
    }
    return digits > 0;
}

// Whether test, "[", "[[" or printf may evaluate a word as more than text: "-v" and "-R" read an
// array subscript, and bash and zsh read the operands of a number comparison ("[[ x -eq 0 ]]"
// reads the variable x's value as arithmetic) and zsh the arguments of a number conversion as
// arithmetic, whose array subscripts run the substitutions they hold ('a[$(…)]'). Only numbers
// as written are read as nothing else. "printf -v" assigns a variable, which may be such an
// element.
bool evaluatesItsWords(bool printf, Words arguments) {
    const auto any = [&](Words words, auto&& test) { return std::any_of(words.begin(), words.end(), test); };
    // Every argument is looked at, not only the options, so "[ a = -vx ]" counts as well.
    if (any(arguments, [](const Word& w) { return w.text == "-R" || w.text.starts_with("-v"); })) return true;
    if (!printf) {
        static constexpr std::array<std::string_view, 6> kNumberComparisons{"-eq", "-ne", "-lt", "-le", "-gt", "-ge"};
        // Each number comparison needs a literal number right before it and right after it. "[ 3
        // -lt 10 ]" goes on; "[ $n -lt 10 ]", or "[ -eq 1 ]" with nothing before the operator,
        // makes the whole command one that evaluates.
        for (std::size_t k = 0; k < arguments.size(); ++k) {
            const std::string& text = arguments[k].text;
            if (std::find(kNumberComparisons.begin(), kNumberComparisons.end(), text) == kNumberComparisons.end())
                continue;
            if (k == 0 || k + 1 >= arguments.size() || !isLiteralNumber(arguments[k - 1], false) ||
                !isLiteralNumber(arguments[k + 1], false)) {
                return true;
            }
        }
        // For test, "[" and "[[" nothing else is evaluated.
        return false;
    }
    std::size_t format = 0;
    // A first "--" is passed over so that the format is the word after it.
    if (format < arguments.size() && arguments[format].text == "--") ++format;
    if (format >= arguments.size()) return false;
    // A format whose text cannot be told may hold any conversion.
    if (!arguments[format].known) return true;
    const std::string& text = arguments[format].text;
    bool numbers = false;
    // Searching again from percent + 2 skips the second "%" of "%%", so "%%d" counts as no
    // conversion, while in "%%%d" the third "%" begins a "%d".
    for (std::size_t percent = text.find('%'); percent != std::string::npos; percent = text.find('%', percent + 2)) {
        // Flags, width, precision and length letters are passed over to reach the conversion
        // letter: in "%-8.2f" it lands on "f", and "%08d" reaches "d" through the "0" flag.
        const std::size_t conversion = text.find_first_not_of("#0- +'.*123456789hlLqjzt", percent + 1);
        if (conversion != std::string::npos &&
            std::string_view("diouxXeEfFgGaAc").find(text[conversion]) != std::string_view::npos) {
            numbers = true;
        }
    }
    // Arguments are not matched to conversions: once any numeric conversion appears, every
    // argument after the format must be a literal number. "printf '%s %d' a 1" counts as
    // evaluating because of "a".
    return numbers && any(arguments.subspan(format + 1), [](const Word& w) { return !isLiteralNumber(w, true); });
}

// cp writes only its destination: after -t, a folder the sources land in; else the last
// operand, which is a folder when there are several sources (or, for one, when it is one).
Writes copyWrites(const OptionReader::Reading& reading) {
    std::optional<Word> targetFolder;
    for (const OptionReader::Given& option : reading.options) {
        const Role role = option.option->role;
        if (role == Role::refused) return std::nullopt;
        // A later -t replaces an earlier one, so the last given is the folder written into.
        if (role == Role::intoFolder) targetFolder = option.values.front();
        // Links kept as links ("--preserve=links", "all") are made, not copied through.
        if (role == Role::preserve && !option.values.empty() &&
            (option.values.front().text.find("links") != std::string::npos ||
             option.values.front().text.find("all") != std::string::npos)) {
            // Any other preserve value, or none at all, does not stop the copy from being read.
            return std::nullopt;
        }
    }
    // With -T the destination itself is written, never a folder inside it.
    const bool noTargetFolder = given(reading, Role::notIntoFolder);
    const std::vector<Word>& operands = reading.operands;
    std::vector<Write> writes;
    if (targetFolder) {
        // After -t every operand is a source: "cp -t out a b" gives two writes into out.
        for (const Word& source : operands) writes.push_back(Write{*targetFolder, source, Write::Into::folder});
        return writes;
    }
    // "cp a" gives an empty list, not nothing.
    if (operands.size() < 2) return writes;  // nothing is copied
    const std::size_t sources = operands.size() - 1;
    for (std::size_t s = 0; s < sources; ++s) {
        // "cp a b dir" has two sources, so each lands in dir as a folder. In "cp a b", whether b
        // is a folder is left to what is there; with -T it is b itself.
        const Write::Into into = noTargetFolder ? Write::Into::itself
                                 : sources > 1  ? Write::Into::folder
                                                : Write::Into::whicheverIsThere;
        writes.push_back(Write{operands.back(), operands[s], into});
    }
    return writes;
}

// find: its global options, its paths, then an expression of tests, operators and actions.
Writes findWrites(Words arguments, const Program& program) {
    std::size_t i = 0;
    while (i < arguments.size()) {
        const std::string_view text = arguments[i].text;
        // Leading options come first: "-H", "-L", "-P" and "-O3" stand alone, and "-D" takes the
        // word after it.
        if (text == "-H" || text == "-L" || text == "-P" || (text.starts_with("-O") && text.size() > 2)) {
            ++i;
        } else if (text == "-D" && i + 1 < arguments.size()) {
            i += 2;
        } else {
            break;
        }
    }
    // Then the paths, up to the first word that begins with "-" or is "(" or "!": "find src lib
    // -type f" leaves "-type f" to be read.
    while (i < arguments.size() && !arguments[i].text.starts_with('-') && arguments[i].text != "(" &&
           arguments[i].text != "!") {
        ++i;  // a path
    }
    // The expression is read with find's own options, so tests that take values consume them
    // ("-name *.c" included), and only the expression's punctuation should remain as operands.
    const OptionReader::Reading reading =
        OptionReader::read(arguments.subspan(i), program.options, program.row->syntax);
    if (!reading.understood) return std::nullopt;
    for (const Word& word : reading.operands) {
        // Any other operand, a word no option took as its value, leaves the command unproven.
        if (word.text != "(" && word.text != ")" && word.text != "!" && word.text != ",") return std::nullopt;
    }
    // Refused actions such as -delete, -exec and -fprint make the answer nothing.
    return optionWrites(reading);
}

// Declared early because gitWrites calls it and it in turn calls gitWrites.
Writes programWrites(const Program& program, Words arguments);

// The options of git commit that give its message.
constexpr std::array<std::string_view, 5> kMessageOptions{"message", "file", "reuse-message", "no-edit", "fixup"};

// git: the global options, then the command's own row.
Writes gitWrites(const Program& git, Words arguments) {
    // The first operand, the command, ends the global options; the rest is the command's.
    const OptionReader::Reading reading = OptionReader::read(arguments, git.options, git.row->syntax);
    // kGlobalSyntax does not permute, so the first operand, the command's name, ends the global
    // options, and every word after it becomes an operand, options included. "git -C repo status
    // -s" gives the operands "status" and "-s". An unlisted global option such as "-c", or no
    // command at all ("git --version"), gives nothing.
    if (!reading.understood || reading.operands.empty()) return std::nullopt;  // "-c" and the like
    const Word& name = reading.operands.front();
    // The row's name is the command's with "git " before it, so "status" finds "git status". A
    // name that is untold, or a command with no row such as "push", gives nothing.
    const Program* command = name.known ? programNamed("git " + name.text) : nullptr;
    if (!command) return std::nullopt;
    // The command's row reads the words after its name through programWrites, so they get the same
    // word checks as any program's.
    return programWrites(*command, Words(reading.operands).subspan(1));
}

Writes programWrites(const Program& program, Words arguments) {
    const Row& row = *program.row;
    // Whatever words the shell makes, such a program only reads.
    if (row.kind == Kind::onlyReads) return std::vector<Write>{};
    // A word of untold text is read where the program takes every word as text; any number of
    // them where it takes no option that writes or runs anything.
    const bool text = row.kind == Kind::text || row.kind == Kind::condition || row.kind == Kind::printf;
    // A word zsh's extended patterns may make several of, none an option, where every operand
    // is only read.
    for (const Word& word : arguments) {
        // Words that split into fields are accepted only by text rows, and untold words only by
        // text, condition and printf rows: "diff $x y" gives nothing when $x is untold.
        if ((word.fields && row.kind != Kind::text) || (!word.known && !text)) return std::nullopt;
        // A zsh pattern word is accepted only by reads and git rows.
        if (word.zshPattern && row.kind != Kind::reads && row.kind != Kind::git) return std::nullopt;
    }
    switch (row.kind) {
        // Must return before the option reading below: text rows list no options, so reading "echo
        // -n x" would fail. Here it gives an empty list.
        case Kind::text: return std::vector<Write>{};
        case Kind::condition: {
            // "[[ … ]]" compares with "<" and ">", which a shell without it reads as redirections.
            const bool redirects = std::any_of(arguments.begin(), arguments.end(), [](const Word& w) {
                // Any unquoted "<" or ">" word leaves the command unproven.
                return !w.quoted && (w.text == "<" || w.text == ">");
            });
            if (redirects || evaluatesItsWords(false, arguments)) return std::nullopt;
            return std::vector<Write>{};
        }
        case Kind::printf:
            if (evaluatesItsWords(true, arguments)) return std::nullopt;
            return std::vector<Write>{};
        // find and git read their own words, so they skip the reading by the row's options below.
        case Kind::find: return findWrites(arguments, program);
        case Kind::git: return gitWrites(program, arguments);
        default: break;
    }
    // For every other kind, an option the row does not list, an ambiguous name or a missing value
    // leaves the command unproven.
    const OptionReader::Reading reading = OptionReader::read(arguments, program.options, row.syntax);
    if (!reading.understood) return std::nullopt;
    switch (row.kind) {
        case Kind::copies: return copyWrites(reading);
        case Kind::uniq: {
            Writes writes = optionWrites(reading);
            // "uniq in out" writes out. The write is added only when the options gave no refusal.
            if (writes && reading.operands.size() > 1) writes->push_back(Write{reading.operands[1], std::nullopt});
            return writes;
        }
        case Kind::less: {
            // A word that begins with "+" does not begin with "-", so it reaches the operands:
            // "less +F log" gives nothing.
            const bool commands = std::any_of(reading.operands.begin(), reading.operands.end(),
                                              [](const Word& w) { return w.text.starts_with('+'); });
            if (commands) return std::nullopt;
            return optionWrites(reading);
        }
        case Kind::sed: {
            // The values of every -e, each ended by a newline, make up the script: "sed -e p -e q
            // f" gives "p\nq\n". Without -e the first operand is the script, and with no operand
            // either the script stays empty. SedScript::onlyReads then judges it.
            std::string script;
            bool scripted = false;
            for (const OptionReader::Given& option : reading.options) {
                if (option.option->role != Role::script) continue;
                script += option.values.front().text + "\n";
                scripted = true;
            }
            if (!scripted && !reading.operands.empty()) script = reading.operands.front().text;
            if (!SedScript::onlyReads(script)) return std::nullopt;
            return optionWrites(reading);
        }
        case Kind::awk:
            // The program must be the first operand, since the -f that would read it from a file
            // is refused. With kPosix every later word is an operand, so file names are not
            // mistaken for options.
            if (reading.operands.empty() || !AwkProgram::onlyReads(reading.operands.front().text)) return std::nullopt;
            return optionWrites(reading);
        case Kind::commit: {
            // Without its message, or asked to edit it, commit runs an editor.
            const bool message = std::any_of(reading.options.begin(), reading.options.end(), [](const auto& g) {
                // Matched by the option's names, not by how it was written, so "-m" counts through
                // "message", "-F" through "file" and "-C" through "reuse-message". "git commit -am
                // fix" is a, then m taking "fix", so it has its message.
                const std::vector<std::string_view>& names = g.option->names;
                return std::find_first_of(names.begin(), names.end(), kMessageOptions.begin(), kMessageOptions.end()) !=
                       names.end();
            });
            if (!message) return std::nullopt;
            // commit's row has no writing option, so this gives an empty list, or nothing for a
            // refused option such as -S.
            return optionWrites(reading);
        }
        // The reads rows and the others with no special reading: their writing options give the
        // writes, as "sort -o out" writes out.
        default: return optionWrites(reading);
    }
}

}  // namespace

// True when every assignment sets one of these names to a plain value of letters, digits, "_",
// ".", "-" and "@". "LC_ALL=C" and "LANG=en_US.UTF-8" pass; "TZ=UTC+3" and "PATH=/x" do not. An
// empty list passes, since all_of holds when there is nothing to test.
bool onlyLocale(std::span<const Word> assignments) {
    static constexpr std::array<std::string_view, 16> kLocaleNames{
        "LANG",        "LANGUAGE",   "LC_ALL",       "LC_COLLATE", "LC_CTYPE",          "LC_MESSAGES",
        "LC_MONETARY", "LC_NUMERIC", "LC_TIME",      "LC_ADDRESS", "LC_IDENTIFICATION", "LC_MEASUREMENT",
        "LC_NAME",     "LC_PAPER",   "LC_TELEPHONE", "TZ"};
    return std::all_of(assignments.begin(), assignments.end(), [](const Word& word) {
        const std::string_view text = word.text;
        const std::size_t equals = text.find('=');
        // An untold assignment, or one without "=", fails the whole list.
        if (!word.known || equals == std::string_view::npos) return false;
        const std::string_view name = text.substr(0, equals);
        const std::string_view value = text.substr(equals + 1);
        const bool locale = std::find(kLocaleNames.begin(), kLocaleNames.end(), name) != kLocaleNames.end();
        const bool plainValue = std::all_of(value.begin(), value.end(), [](char c) {
            return Text::isAsciiLetter(c) || Text::isAsciiDigit(c) || c == '_' || c == '.' || c == '-' || c == '@';
        });
        return locale && plainValue;
    });
}

// Leans to true: anything it cannot read, whether an incomplete reading or an untold program name,
// answers true.
bool mayWidenPatterns(const ShellWords::Reading& reading) {
    static constexpr std::array<std::string_view, 13> kSetters{"shopt",   "set",     "setopt", "unsetopt", "emulate",
                                                               "alias",   "eval",    "source", ".",        "exec",
                                                               "command", "builtin", "enable"};
    static constexpr std::array<std::string_view, 3> kVariables{"GLOBIGNORE", "BASHOPTS", "SHELLOPTS"};
    const auto among = [](const auto& list, std::string_view text) {
        return std::find(list.begin(), list.end(), text) != list.end();
    };
    const auto namesVariable = [](const Word& word) {
        return std::any_of(kVariables.begin(), kVariables.end(),
                           [&](std::string_view name) { return word.text.find(name) != std::string::npos; });
    };
    if (!reading.complete) return true;
    for (const ShellWords::Command& command : reading.commands) {
        // A plain substring test, so any word that merely mentions one of the names, such as "echo
        // $BASHOPTS", counts.
        if (std::any_of(command.assignments.begin(), command.assignments.end(), namesVariable)) return true;
        if (std::any_of(command.words.begin(), command.words.end(), namesVariable)) return true;
        // A command of assignments alone has no program to check.
        if (command.words.empty()) continue;
        const Word& program = command.words.front();
        if (!program.known) return true;
        // rfind gives npos when there is no "/", and npos + 1 wraps around to 0, so "shopt" is
        // kept whole and "/usr/bin/env" becomes "env".
        const std::string_view name = std::string_view(program.text).substr(program.text.rfind('/') + 1);
        if (among(kSetters, name)) return true;
        // A shell started with options ("bash -O dotglob -c …"), wherever it stands ("env bash …").
        for (std::size_t k = 0; k < command.words.size(); ++k) {
            const std::string& text = command.words[k].text;
            if (!isShell(std::string_view(text).substr(text.rfind('/') + 1))) continue;
            for (std::size_t o = k + 1; o < command.words.size(); ++o) {
                const std::string& option = command.words[o].text;
                if ((option.starts_with('-') || option.starts_with('+')) && option != "-c") return true;
            }
        }
    }
    return false;
}

bool isShell(std::string_view name) {
    static constexpr std::array<std::string_view, 9> kShells{"sh",   "bash", "zsh",   "dash",   "ksh",
                                                             "mksh", "yash", "rbash", "busybox"};
    // Only exact names, with the path already stripped by the caller: "bash5" is not a shell here.
    return std::find(kShells.begin(), kShells.end(), name) != kShells.end();
}

Writes writesOf(std::span<const Word> words) {
    // With no program, nothing is written.
    if (words.empty()) return std::vector<Write>{};
    const Word& program = words.front();
    // "[" alone is a word, not a pattern.
    if (!program.known || (program.fields && program.text != "[") || program.text.find('/') != std::string::npos) {
        return std::nullopt;
    }
    // "git status" and its kind are rows of git's commands, not programs.
    if (program.text.find(' ') != std::string::npos) return std::nullopt;
    const Program* found = programNamed(program.text);
    // A program the table lacks gives nothing.
    if (!found) return std::nullopt;
    return programWrites(*found, words.subspan(1));
}

}  // namespace corvane::ProgramTable
