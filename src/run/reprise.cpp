// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/reprise.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "base/aleatoire.h"
#include "base/dossier.h"
#include "base/erreur.h"
#include "base/flux_binaire.h"
#include "base/parametres.h"
#include "base/version.h"
#include "genetics/labyrinthe.h"
#include "genetics/optimisation.h"
#include "model/disciples.h"
#include "model/groupe.h"
#include "model/individu.h"
#include "model/population.h"
#include "model/reserve.h"
#include "output/affichage.h"
#include "output/ecriture.h"
#include "output/fichier_courbes.h"
#include "output/fichier_periodique.h"
#include "output/lien_fenetre.h"
#include "output/sorties.h"
#include "run/simulation.h"

namespace tessara::noyau {

// Turns a whole run, taken between two years, into one string of bytes and builds a run back from
// it. On the way out, `etat` lays down head, state and checksum, and `ecrit_octets` swaps them in
// under the checkpoint's name. On the way in, `Simulation::reprend` has `lit_entete` check the
// file, settles scenario, parameters and file names, then lets `restaure` fill a prepared run. The
// fields carry no tags, so the order of the writes is the format: a field added, moved or resized
// in `etat` or `EcritureEtat::membre` needs the same change in `restaure` or
// `LectureEtat::membre`. Links between members travel as ranks in the population.
const char* const MESSAGE_REPRISE_ABSENTE = "point de reprise introuvable";
const char* const MESSAGE_REPRISE_VERSION = "point de reprise d'un autre format";
const char* const MESSAGE_REPRISE_PARAMETRES = "point de reprise et parametres incompatibles";
const char* const MESSAGE_REPRISE_ECRITURE = "ecriture du point de reprise";
const char* const MESSAGE_REPRISE_SCENARIO = "point de reprise d'un scenario d'utilisateur absent";

namespace {

// Bits of a genome, eight to a byte.
constexpr std::size_t OCTETS_GENOME = (Genome::TAILLE + 7) / 8;
// The least a member takes in the state, for the counts' sanity checks.
constexpr std::size_t OCTETS_MEMBRE_MIN = OCTETS_GENOME + 40;

// The members of a list in order, by their links: a checkpoint written
// between two years leaves every cursor of the run where it stood.
template <class F>
void pour_chaque(Maillon& tete, F&& f)
{
    // The tail is the node whose `lien` is null, so the loop ends on it without passing it to `f`,
    // and an empty list gives no call. The link is followed after `f` returns, so `f` must not
    // unlink or free the member it is given.
    for (Maillon* m = tete.lien; m && m->lien; m = m->lien)
        f(m);
}

// The position of a list's cursor: -1 on its head, the member's rank, or the
// member count on its tail.
int position_curseur(const Maillon* curseur)
{
    int k = -1;
    // Counts the steps back to the head, the only node without a `precedent`. In a list of three,
    // the head gives -1, the first member 0, the last 2 and the tail 3; `restaure_curseur` walks
    // the same count forward.
    for (const Maillon* m = curseur; m->precedent; m = m->precedent)
        ++k;
    return k;
}

void ecrit_stat(Ecriture& e, const StatGenes& s)
{
    // Both counts, then both sums, for each locus in turn. The record has no length of its own, so
    // a change of `NB_LOCI` changes the format.
    for (int l = 0; l < StatGenes::NB_LOCI; ++l) {
        e.i32(s.comptes[l][0]);
        e.i32(s.comptes[l][1]);
        e.f64(s.sommes[l][0]);
        e.f64(s.sommes[l][1]);
    }
}

// Mirror of `ecrit_stat`: the four reads of a locus must stay in the order of its four writes.
void lit_stat(Lecture& l, StatGenes& s)
{
    for (int k = 0; k < StatGenes::NB_LOCI; ++k) {
        s.comptes[k][0] = l.i32();
        s.comptes[k][1] = l.i32();
        s.sommes[k][0] = l.f64();
        s.sommes[k][1] = l.f64();
    }
}

} // namespace

// Everything a member holds, its links by their index in the population.
class Reprise::EcritureEtat {
public:
    explicit EcritureEtat(Ecriture& e) : e_(e) {}

    // Gives each member its rank, group after group: with groups of 3 and 2 members, the second
    // group starts at 3. `restaure` fills `tous` in the same order, which is what makes a rank
    // mean the same member on both sides. Must run before the first `membre`, since a link may
    // lead to a member written later.
    void numerote(Population& p)
    {
        std::int64_t n = 0;
        pour_chaque(p.tete, [&](Maillon* g) {
            pour_chaque(static_cast<Groupe*>(g)->tete, [&](Maillon* m) { index_[static_cast<Individu*>(m)] = n++; });
        });
    }

    // A null link is written as -1. A link to an owner that was not numbered ends the write, since
    // no rank could bring it back.
    std::int64_t index(const Parrainage* p) const
    {
        if (!p)
            return -1;
        auto it = index_.find(p->proprietaire());
        if (it == index_.end())
            erreur(MESSAGE_REPRISE_ECRITURE, "un lien mene hors de la population");
        return it->second;
    }

    // `LectureEtat::membre` reads these fields in this very order. If the fixed part shrinks,
    // `OCTETS_MEMBRE_MIN` has to follow, as it is the least size the reader allows for a member.
    void membre(Individu& i)
    {
        e_.i32(i.score);
        e_.i32(i.age);
        e_.i32(i.age_limite);
        e_.i32(i.quota);
        e_.i32(i.rang);
        e_.i32(i.efficacite);
        e_.i32(i.id_coalition);
        e_.i32(i.meilleur_recu);
        e_.f32(i.distance_moyenne);
        e_.i32(i.vitalite_);
        unsigned char paquet[OCTETS_GENOME] = {};
        // Bit `b` goes to byte b / 8 at place b % 8: bit 10 lands in byte 1 with the weight 4. The
        // bits are only ever OR-ed in, so `paquet` has to start at zero.
        for (int b = 0; b < Genome::TAILLE; ++b) {
            paquet[b / 8] = static_cast<unsigned char>(paquet[b / 8] | (i.genome.bit(b) << (b % 8)));
        }
        e_.octets(paquet, sizeof paquet);
        for (const ValeurLocus& v : i.genome.loci) {
            e_.i32(v.locus);
            e_.i32(v.valeur);
            e_.i32(v.exprime);
            e_.i32(v.fort);
        }
        const Parrainage& r = i.parrainage;
        e_.i64(index(r.parrain));
        e_.i32(r.offre);
        e_.i32(r.capacite);
        e_.i32(r.apport);
        e_.i32(r.numero_alliance_);
        // This byte keeps a member without a list apart from one whose list is empty. The list is
        // reached through `operator->` only after `existe()` has said it is there.
        e_.u8(r.disciples.existe() ? 1 : 0);
        if (r.disciples.existe()) {
            Disciples& d = *const_cast<Parrainage&>(r).disciples.operator->();
            e_.i32(d.cle_min);
            e_.i32(position_curseur(d.curseur));
            // The count goes before the followers, as the reader needs it to know where they stop.
            // Each then takes 12 bytes, an i64 rank and an i32 key, the figure
            // `LectureEtat::membre` passes to `nombre`.
            e_.i64(d.nombre);
            pour_chaque(d.tete, [&](Maillon* m) {
                auto* x = static_cast<Disciple*>(m);
                e_.i64(index(x->suiveur));
                e_.i32(x->cle);
            });
        }
    }

private:
    Ecriture& e_;
    std::unordered_map<const Individu*, std::int64_t> index_;
};

// The result is complete in memory before a checkpoint file is touched. The run is const for the
// caller, but the cast is needed: the lists are walked through non-const links, and `commence`
// acts on the curve file.
std::string Reprise::etat(const Simulation& sc)
{
    auto& s = const_cast<Simulation&>(sc);
    if (!s.population_)
        erreur(MESSAGE_REPRISE_ECRITURE, "le run est termine");
    // Once the end is recorded, the state kept in `reprise_avant_fin_` is handed out, instead of a
    // new one built from what the run holds now.
    if (s.fin_enregistree_)
        return s.reprise_avant_fin_;
    // The head, the state, then the state's length and the checksum.
    Ecriture e;
    // An estimate that spares reallocations, not a limit: 1000 members reserve 240000 + 65536 =
    // 305536 bytes, and longer text still fits.
    e.texte().reserve(static_cast<std::size_t>(s.population_->effectif) * 240 + (1 << 16));
    e.octets(MAGIQUE.data(), MAGIQUE.size());
    e.u32(VERSION_FORMAT);
    e.chaine(std::string(TESSARA_VERSION) + " (" + TESSARA_COMMIT + ")");
    // The parameters' text itself comes later, inside the state; `lit_entete` computes its
    // fingerprint again and compares it with this one.
    e.u64(empreinte(s.parametres_->texte()));
    // The user's scenario: the run goes on only with the same one.
    if (const scenarios::Utilisateur* u = s.utilisateur_.get()) {
        e.u8(1);
        e.i32(u->numero);
        e.chaine(u->nom);
        e.chaine(u->module);
        e.chaine(u->version_module);
    } else {
        e.u8(0);
    }
    // The state's length is not known yet: a zero holds its eight bytes and `remplace_u64` fills
    // them in at the end. `debut_etat` is taken after those bytes, so the length does not count
    // itself.
    const std::size_t place_longueur = e.texte().size();
    e.u64(0);
    const std::size_t debut_etat = e.texte().size();
    e.chaine(s.nom_base_);
    e.chaine(s.parametres_->texte());
    e.u32(s.graine_);
    e.i32(s.convergence_);
    e.i32(s.compteurs_.annee);
    e.i32(s.compteurs_.nb_morts);
    e.i32(s.numeros_.compteurs[0]);
    e.i32(s.numeros_.compteurs[1]);
    // The generator is saved by its position, so the continued run draws the numbers this one
    // would have drawn next.
    const Tirages::Position t = s.tirages_.position();
    e.u64(t.etat);
    e.u64(t.increment);
    e.i64(t.nombre);
    // The format has no place for scripted draws, so a state with some left is refused instead of
    // being written without them.
    if (s.tirages_.restants_du_script() != 0)
        erreur(MESSAGE_REPRISE_ECRITURE, "des tirages scriptes restent");
    for (int r : s.optimiseur_.ressources)
        e.i32(r);
    for (const auto& colonne : s.labyrinthe_.compteurs)
        for (int c : colonne)
            e.i32(c);
    e.i32(s.labyrinthe_.precedent);

    // Where each output stands.
    e.i32(s.lien_->periode_);
    e.i32(s.lien_->compteur_);
    const Affichage& a = s.sorties_.affichage_;
    e.i32(a.ligne_);
    e.i32(a.colonne_);
    e.i32(a.retenues_);
    const Sauvegarde& im = *s.sorties_.images_;
    e.i32(im.compte_);
    e.i32(im.periode_);
    e.i32(im.force_);
    e.i32(im.images_ecrites_);
    const Stockage& c = *s.courbes_;
    e.i32(c.compte_);
    e.i32(c.periode_);
    e.i32(c.force_);
    e.i32(c.lignes_ecrites_);
    e.i32(c.nb_lignes_);
    e.i32(c.colonne_);
    e.i32(c.largeur_);
    for (std::int64_t somme : c.sommes_)
        e.i64(somme);
    // Only the `nb_lignes_` waiting lines are written, not the whole table; the reader knows how
    // many from the count written just above.
    for (int i = 0; i < c.nb_lignes_; ++i)
        for (int v : c.lignes_[static_cast<std::size_t>(i)])
            e.i32(v);
    // A run saved before its first year: its curve file is its own from now
    // on (emptied), so that the checkpoint and the file go together.
    s.courbes_->commence();
    // Taken after `commence`, so that the size is that of the file as this run owns it. `reprend`
    // later brings the curve file back to this size, dropping what was added after the checkpoint.
    struct stat etat_fichier {};
    if (::stat(c.nom_.c_str(), &etat_fichier) != 0)
        erreur(MESSAGE_REPRISE_ECRITURE, ("'" + c.nom_ + "': " + std::strerror(errno)).c_str());
    e.i64(etat_fichier.st_size);
    e.u8(s.courbes_->copie_ ? 1 : 0);
    e.i64(static_cast<std::int64_t>(s.lignes_.size()));
    for (const auto& ligne : s.lignes_) {
        e.i64(static_cast<std::int64_t>(ligne.size()));
        for (int v : ligne)
            e.i32(v);
    }

    // The population, its groups and their members, in order.
    Population& p = *s.population_;
    // The state saves one cursor per list and nothing of the bookmarks, so a population still
    // being walked could not be restored as it stands. The same holds for each group below.
    if (p.nb_signets_ != 0)
        erreur(MESSAGE_REPRISE_ECRITURE, "la population est en cours de parcours");
    EcritureEtat membres(e);
    membres.numerote(p);
    ecrit_stat(e, p.stat_genes);
    e.i32(p.effectif);
    e.i32(p.gain_emetteur_moyen);
    e.i32(p.gain_recepteur_moyen);
    e.i32(p.score_max);
    e.i32(position_curseur(p.curseur));
    e.i64(p.nombre);
    pour_chaque(p.tete, [&](Maillon* m) {
        Groupe& g = *static_cast<Groupe*>(m);
        if (g.nb_signets_ != 0)
            erreur(MESSAGE_REPRISE_ECRITURE, "un groupe est en cours de parcours");
        e.i32(g.numero_groupe);
        e.i32(g.nb_males);
        e.i32(g.nb_coalitions);
        e.i32(g.nb_coalitions_efficaces);
        e.f32(g.distance_moy);
        e.f32(g.sc_moy);
        e.f32(g.score_mut);
        e.f32(g.vit_moy);
        e.f32(g.efficacite_moy);
        ecrit_stat(e, g.stat_genes);
        e.i32(g.score_max);
        e.i64(g.gain_emetteur);
        e.i64(g.gain_recepteur);
        e.i64(g.nb_echanges);
        e.i32(position_curseur(g.curseur));
        e.i64(g.nombre);
        pour_chaque(g.tete, [&](Maillon* x) { membres.membre(*static_cast<Individu*>(x)); });
    });

    // The length covers the state alone, neither its own eight bytes nor the checksum that
    // follows.
    e.remplace_u64(place_longueur, e.texte().size() - debut_etat);
    // Computed over everything before it, the length included, so it must come after
    // `remplace_u64`.
    e.u64(empreinte(e.texte()));
    return std::move(e.texte());
}

// The bytes are built first: if `etat` fails, neither the checkpoint nor its part file has been
// touched.
void Reprise::ecrit(const Simulation& s, const std::string& chemin) { ecrit_octets(etat(s), chemin); }

void Reprise::ecrit_octets(const std::string& octets, const std::string& chemin)
{
    // Beside the checkpoint, hence in the same directory: `rename` replaces a name in one step
    // only within one file system.
    const std::string provisoire = chemin + ".part";
    auto echec = [&](const std::string& nom) {
        // Copied first because `unlink` may change `errno`, and the message would then give the
        // wrong cause.
        const int cause = errno;
        ::unlink(provisoire.c_str());
        erreur(MESSAGE_REPRISE_ECRITURE, ("'" + nom + "': " + std::strerror(cause)).c_str());
    };
    // The part file is ours alone: one left by a killed run, or anything
    // planted in its place (a link to another file), goes, and the new one
    // is made afresh, never through a link.
    if (::unlink(provisoire.c_str()) != 0 && errno != ENOENT)
        echec(provisoire);
    const int fd = ::open(provisoire.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        echec(provisoire);
    // The data must reach the disk before the rename; otherwise a power cut could leave the
    // checkpoint's name on a file whose contents were never written.
    if (!ecrit_tout(fd, octets) || ::fsync(fd) != 0) {
        ::close(fd);
        echec(provisoire);
    }
    // `close` can still report a write error that was held back, so its result is tested before
    // the new file takes the old one's place.
    if (::close(fd) != 0)
        echec(provisoire);
    // The previous checkpoint stays as .prev until the new one is whole
    // (a second name of the same file, on file systems that have them);
    // the rename puts the new one in its place at once, so the checkpoint's
    // name always holds a whole checkpoint.
    // (link makes a new name, never writes through one left there.)
    const std::string precedent = chemin + ".prev";
    ::unlink(precedent.c_str());
    (void)!::link(chemin.c_str(), precedent.c_str());
    if (::rename(provisoire.c_str(), chemin.c_str()) != 0)
        echec(chemin);
    ::unlink(precedent.c_str());
}

// Reads the file whole into `octets`, checks it from the outside in (mark, format, length,
// checksum, parameters) and sets `debut_etat` to the offset of the state. `restaure` relies on
// these two as they leave here, with the checksum still in the last eight bytes.
Reprise::Entete Reprise::lit_entete(const std::string& chemin, std::string& octets, std::size_t& debut_etat)
{
    const std::string quoi = "'" + chemin + "'";
    struct stat etat_fichier {};
    if (::stat(chemin.c_str(), &etat_fichier) != 0)
        erreur(MESSAGE_REPRISE_ABSENTE, (quoi + ": " + std::strerror(errno)).c_str());
    // Tested before opening: `fopen` on a named pipe would wait for a writer, and a directory can
    // be opened but not read.
    if (!S_ISREG(etat_fichier.st_mode))
        erreur(MESSAGE_REPRISE_ABSENTE, (quoi + ": pas un fichier").c_str());
    std::FILE* f = std::fopen(chemin.c_str(), "rb");
    if (!f)
        erreur(MESSAGE_REPRISE_ABSENTE, (quoi + ": " + std::strerror(errno)).c_str());
    octets.clear();
    char tampon[1 << 16];
    for (std::size_t n; (n = std::fread(tampon, 1, sizeof tampon, f)) > 0;)
        octets.append(tampon, n);
    // `fread` gives 0 both at the end and on an error; only `ferror` tells them apart, and it has
    // to be asked before `fclose`.
    const bool lu = !std::ferror(f);
    std::fclose(f);
    if (!lu)
        erreur(MESSAGE_REPRISE_ABSENTE, (quoi + ": lecture impossible").c_str());

    Lecture l(octets, quoi);
    // An empty or shorter file differs from `MAGIQUE` too, so it is refused here before a field is
    // read.
    if (octets.compare(0, MAGIQUE.size(), MAGIQUE) != 0)
        l.illisible("pas un point de reprise de tessara");
    std::string magique(MAGIQUE.size(), '\0');
    l.octets(magique.data(), magique.size());
    const std::uint32_t version = l.u32();
    // Settled before the length and the checksum, whose places depend on the format: a file of
    // another format gets its own message instead of being called damaged.
    if (version < VERSION_FORMAT_MIN || version > VERSION_FORMAT)
        erreur(MESSAGE_REPRISE_VERSION, (quoi + ": format " + std::to_string(version) +
                                         ", ce programme lit les formats " + std::to_string(VERSION_FORMAT_MIN) +
                                         " a " + std::to_string(VERSION_FORMAT))
                                            .c_str());
    Entete entete;
    entete.format = version;
    entete.version_programme = l.chaine();
    entete.empreinte_parametres = l.u64();
    // Format 1 has no scenario byte. The version is tested first so that `u8` does not consume a
    // byte belonging to the next field.
    if (version >= 2 && l.u8() != 0) {
        entete.scenario = l.i32();
        entete.nom_scenario = l.chaine();
        entete.module = l.chaine();
        entete.version_module = l.chaine();
        if (entete.scenario < scenarios::PREMIER_UTILISATEUR)
            l.illisible("scenario d'utilisateur numero " + std::to_string(entete.scenario));
    }
    const std::uint64_t longueur = l.u64();
    // What is left must be exactly the state and the checksum: a state of 1000 bytes needs 1008
    // here. A truncated file and one with bytes added at the end are both caught.
    if (longueur + 8 != l.reste())
        l.illisible("longueur " + std::to_string(longueur) + " pour " + std::to_string(l.reste()) + " octets restants");
    const std::size_t fin = octets.size() - 8;
    if (empreinte(std::string_view(octets).substr(0, fin)) != Lecture(std::string_view(octets).substr(fin), quoi).u64())
        l.illisible("somme de controle fausse");
    // Counted from the end, which spares following the head's variable size: 5000 bytes with a
    // state of 4000 put it at 992.
    debut_etat = octets.size() - 8 - static_cast<std::size_t>(longueur);
    Lecture etat(std::string_view(octets).substr(debut_etat, static_cast<std::size_t>(longueur)), quoi);
    entete.nom_base = etat.chaine();
    entete.parametres = etat.chaine();
    if (empreinte(entete.parametres) != entete.empreinte_parametres)
        etat.illisible("l'empreinte des parametres ne correspond pas");
    return entete;
}

// Everything a member holds, its links restored once every member exists.
class Reprise::LectureEtat {
public:
    LectureEtat(Lecture& l, const Contexte& c) : l_(l), c_(c) {}

    // A member's links as read, kept as ranks because the member they lead to may not exist yet.
    // The defaults describe a member with no `parrain` and no list; `cle_min` and `curseur` count
    // only when `existe` is set.
    struct Liens {
        std::int64_t parrain = -1;
        std::vector<std::pair<std::int64_t, int>> disciples; // follower, key
        int cle_min = Disciples::CLE_VIDE;
        int curseur = -1;
        bool existe = false;
    };

    Individu* membre(Liens& liens);

    // The same reader as the one in `restaure`: each `membre` moves it on, and the group's next
    // field is read from where it stops.
    Lecture& l_;
    const Contexte& c_;
};

namespace {

// Inverse of `position_curseur`. Call it once the list is filled, as filling moves the cursor and
// the walk needs the members there. In a list of three, 3 takes four steps to the tail; a larger
// position would step past it and is refused.
void restaure_curseur(Lecture& l, const Liste& liste, int position, Maillon*& curseur, Maillon& tete)
{
    if (position < -1 || position > liste.nombre)
        l.illisible("curseur " + std::to_string(position) + " hors de la liste");
    Maillon* m = &tete;
    for (int k = -1; k < position; ++k)
        m = m->lien;
    curseur = m;
}

} // namespace

// Reads the state in the order `etat` wrote it. It writes into the outputs `s` already holds, so
// `reprend` calls it after `prepare`. A failure midway leaves `s` partly filled, and the caller
// has to discard it.
void Reprise::restaure(Simulation& s, std::string_view octets, std::size_t debut_etat, const std::string& quoi)
{
    Lecture l(octets.substr(debut_etat, octets.size() - 8 - debut_etat), quoi);
    l.chaine(); // the base name and the parameters, read with the head
    l.chaine();
    s.graine_ = l.u32();
    s.convergence_ = l.i32();
    s.compteurs_.annee = l.i32();
    s.compteurs_.nb_morts = l.i32();
    s.numeros_.compteurs[0] = l.i32();
    s.numeros_.compteurs[1] = l.i32();
    Tirages::Position t;
    t.etat = l.u64();
    t.increment = l.u64();
    t.nombre = l.i64();
    if ((t.increment & 1u) == 0)
        l.illisible("generateur sans increment impair");
    s.tirages_.replace(t);
    for (int& r : s.optimiseur_.ressources)
        r = l.i32();
    for (auto& colonne : s.labyrinthe_.compteurs)
        for (int& c : colonne)
            c = l.i32();
    s.labyrinthe_.precedent = l.entre(0, 3, "mouvement");

    s.lien_->periode_ = l.i32();
    s.lien_->compteur_ = l.i32();
    Affichage& a = s.sorties_.affichage_;
    a.ligne_ = l.i32();
    a.colonne_ = l.i32();
    a.retenues_ = l.entre(0, Affichage::MAX_RETENUES, "valeurs retenues");
    Sauvegarde& im = *s.sorties_.images_;
    im.compte_ = l.i32();
    im.periode_ = l.i32();
    im.force_ = l.i32();
    im.images_ecrites_ = l.i32();
    Stockage& c = *s.courbes_;
    c.compte_ = l.i32();
    c.periode_ = l.i32();
    c.force_ = l.i32();
    c.lignes_ecrites_ = l.entre(0, INT32_MAX, "lignes ecrites");
    // These bounds protect memory as well as meaning: `nb_lignes_` is the limit of the loop that
    // indexes `lignes_` just below.
    c.nb_lignes_ = l.entre(0, Stockage::NB_LIGNES - 1, "lignes en attente");
    c.colonne_ = l.entre(1, Stockage::NB_COLONNES, "colonne");
    c.largeur_ = l.entre(0, Stockage::NB_COLONNES, "largeur");
    for (std::int64_t& somme : c.sommes_)
        somme = l.i64();
    for (int i = 0; i < c.nb_lignes_; ++i)
        for (int& v : c.lignes_[static_cast<std::size_t>(i)])
            v = l.i32();
    s.taille_courbes_reprise_ = l.i64();
    if (s.taille_courbes_reprise_ < 0)
        l.illisible("taille de fichier negative");
    const bool gardees = l.u8() != 0;
    // The argument of `nombre` is the least one item takes in the state, here the 8-byte count of
    // an empty line, so that a count can be weighed against the bytes left before anything is
    // allocated from it.
    const std::int64_t nb_gardees = l.nombre(8);
    s.lignes_.clear();
    for (std::int64_t k = 0; k < nb_gardees; ++k) {
        const std::int64_t n = l.nombre(4);
        std::vector<int> ligne(static_cast<std::size_t>(n));
        for (int& v : ligne)
            v = l.i32();
        s.lignes_.push_back(std::move(ligne));
    }
    if (gardees)
        c.garde_lignes(&s.lignes_);

    // The population: groups and members first, links once all exist.
    const Contexte& ctx = s.contexte_;
    // Built aside and given to the run by the last statement: an error on the way frees it with
    // the groups and members already inserted.
    auto population = std::make_unique<Population>(ctx, Population::AReprendre{});
    Population& p = *population;
    lit_stat(l, p.stat_genes);
    p.effectif = l.i32();
    p.gain_emetteur_moyen = l.i32();
    p.gain_recepteur_moyen = l.i32();
    p.score_max = l.i32();
    // Kept until the end, since each insertion below moves the population's cursor.
    const int curseur_population = l.i32();
    const std::int64_t nb_groupes = l.nombre(100);
    LectureEtat lecture(l, ctx);
    std::vector<Individu*> tous;
    std::vector<LectureEtat::Liens> liens;
    std::vector<std::pair<Groupe*, int>> curseurs;
    std::vector<Groupe*> groupes;
    for (std::int64_t k = 0; k < nb_groupes; ++k) {
        auto* g = new (std::nothrow) Groupe(ctx, -1);
        if (!g)
            erreur(" 49864171564");
        // In the population at once: freed with it whatever happens next.
        p.pointe(p.queue.precedent);
        // The cursor was just put on the last node, which is the head while the list is empty, so
        // the groups come back in the order written. The saved cursor positions depend on that
        // order.
        p.insere(g, 0);
        groupes.push_back(g);
        g->numero_groupe = l.i32();
        g->nb_males = l.i32();
        g->nb_coalitions = l.i32();
        g->nb_coalitions_efficaces = l.i32();
        g->distance_moy = l.f32();
        g->sc_moy = l.f32();
        g->score_mut = l.f32();
        g->vit_moy = l.f32();
        g->efficacite_moy = l.f32();
        lit_stat(l, g->stat_genes);
        g->score_max = l.i32();
        g->gain_emetteur = l.i64();
        g->gain_recepteur = l.i64();
        g->nb_echanges = l.i64();
        const int curseur = l.i32();
        const std::int64_t n = l.nombre(OCTETS_MEMBRE_MIN);
        for (std::int64_t m = 0; m < n; ++m) {
            // `liens` and `tous` grow together: entry k of one belongs to member k of the other.
            // The reference passed to `membre` serves only during the call, as the next
            // `emplace_back` may move the elements.
            liens.emplace_back();
            Individu* i = lecture.membre(liens.back());
            g->pointe(g->queue.precedent);
            g->insere(i, 0);
            tous.push_back(i);
        }
        // The gene record a group keeps in step with its members: recounted
        // from them (it equals the one written).
        g->recompte_genes();
        curseurs.emplace_back(g, curseur);
    }
    // Bytes left over mean that the reader and the writer disagree on the format, even though the
    // checksum was right.
    if (l.reste() != 0)
        l.illisible(std::to_string(l.reste()) + " octets de trop");

    // Turns a rank back into a link, -1 into null. The address stays good because each member is
    // its own allocation; `tous` holds only pointers.
    auto individu = [&](std::int64_t index) -> Parrainage* {
        if (index == -1)
            return nullptr;
        if (index < 0 || index >= static_cast<std::int64_t>(tous.size()))
            l.illisible("lien vers l'individu " + std::to_string(index) + " hors de la population");
        return &tous[static_cast<std::size_t>(index)]->parrainage;
    };
    for (std::size_t k = 0; k < tous.size(); ++k) {
        Parrainage& r = tous[k]->parrainage;
        const LectureEtat::Liens& li = liens[k];
        r.parrain = individu(li.parrain);
        // Leaving here keeps `disciples` untouched, so that a member saved without a list does not
        // come back with an empty one.
        if (!li.existe)
            continue;
        Disciples& d = *r.disciples.operator->();
        for (const auto& [suiveur, cle] : li.disciples) {
            auto* x = new (std::nothrow) Disciple(individu(suiveur), cle);
            if (!x)
                erreur("plus de place");
            d.pointe(d.queue.precedent);
            d.insere(x, 0);
        }
        // Set after the insertions, so that the saved key and cursor stand whatever the insertions
        // did to them.
        d.cle_min = li.cle_min;
        restaure_curseur(l, d, li.curseur, d.curseur, d.tete);
    }
    for (auto& [g, position] : curseurs)
        restaure_curseur(l, *g, position, g->curseur, g->tete);
    restaure_curseur(l, p, curseur_population, p.curseur, p.tete);
    s.population_ = std::move(population);
}

// Reads one member's own fields and leaves its links in `liens` for `restaure` to resolve. The
// object comes from the context's `reserve`, and the caller inserts it in its group at once.
Individu* Reprise::LectureEtat::membre(Liens& liens)
{
    auto* i = new (c_.reserve) Individu(Individu::AReprendre{});
    if (!i)
        erreur(" 42689238412");
    i->score = l_.i32();
    i->age = l_.i32();
    i->age_limite = l_.i32();
    i->quota = l_.i32();
    i->rang = l_.i32();
    i->efficacite = l_.i32();
    i->id_coalition = l_.i32();
    i->meilleur_recu = l_.i32();
    i->distance_moyenne = l_.f32();
    i->vitalite_ = l_.i32();
    unsigned char paquet[OCTETS_GENOME];
    l_.octets(paquet, sizeof paquet);
    // Reverse of the packing: bit 10 is found in byte 1, shifted right by 2.
    for (int b = 0; b < Genome::TAILLE; ++b)
        i->genome.fixe_bit(b, (paquet[b / 8] >> (b % 8)) & 1);
    // `exprime` and `fort` are checked as ints before being narrowed to short, so a value out of
    // range is reported and not cut down to one that looks right.
    for (int k = 0; k < Genome::NB_LOCI; ++k) {
        ValeurLocus& v = i->genome.loci[k];
        v.locus = l_.entre(0, Genome::NB_LOCI - 1, "locus");
        v.valeur = l_.i32();
        v.exprime = static_cast<short>(l_.entre(-1, 1, "expression"));
        v.fort = static_cast<short>(l_.entre(-1, 1, "etat de locus"));
    }
    Parrainage& r = i->parrainage;
    liens.parrain = l_.i64();
    r.offre = l_.i32();
    r.capacite = l_.i32();
    r.apport = l_.i32();
    r.numero_alliance_ = l_.i32();
    liens.existe = l_.u8() != 0;
    if (liens.existe) {
        liens.cle_min = l_.i32();
        liens.curseur = l_.i32();
        const std::int64_t n = l_.nombre(12);
        for (std::int64_t k = 0; k < n; ++k) {
            const std::int64_t suiveur = l_.i64();
            const int cle = l_.i32();
            liens.disciples.emplace_back(suiveur, cle);
        }
    }
    return i;
}

// Compares the recorded parameters `a` with the new ones `b` and names the first key that a
// continued run may not change, or gives an empty string. Keys not tested here may differ, such as
// the periods that `reprend` applies afterwards. A new parameter that shapes the state or the
// recorded columns needs its test here.
std::string Reprise::cle_refusee(const Parametres& a, const Parametres& b)
{
    auto meme = [](const int* x, const int* y, int n) {
        for (int k = 0; k < n; ++k)
            if (x[k] != y[k])
                return false;
        return true;
    };
    if (a.simulation != b.simulation)
        return "simulation";
    if (a.scenario != b.scenario)
        return "scenario";
    if (a.evaluation != b.evaluation)
        return "evaluation";
    if (a.surface_gene != b.surface_gene)
        return "surface_gene";
    // Keys are numbered from 1: a difference at index 0 is reported as locus1.
    for (int k = 0; k < Parametres::NB_LOCI; ++k)
        if (a.locus[k] != b.locus[k])
            return "locus" + std::to_string(k + 1);
    if (a.aff_score_max != b.aff_score_max)
        return "aff_score_max";
    if (a.aff_score_moyen != b.aff_score_moyen)
        return "aff_score_moyen";
    if (a.aff_distance != b.aff_distance)
        return "aff_distance";
    for (int k = 0; k < Parametres::NB_LOCI; ++k) {
        if (a.aff_locus[k] != b.aff_locus[k])
            return "aff_locus_" + std::to_string(k + 1);
        if (a.aff_ecart[k] != b.aff_ecart[k])
            return "aff_ecart_" + std::to_string(k + 1);
        // A row is compared as a whole, so the message names the row and leaves the column as a
        // literal N: index 2 gives aff_corr_3_N.
        if (!meme(a.aff_corr[k], b.aff_corr[k], Parametres::NB_LOCI))
            return "aff_corr_" + std::to_string(k + 1) + "_N";
    }
    // The values count only when both sides give a seed; with none given on either side, whatever
    // `graine` holds is ignored.
    if (a.graine_donnee != b.graine_donnee || (a.graine_donnee && a.graine != b.graine))
        return "graine";
    return "";
}

// `module` and `version_module` go together, both null when no scenario is available. A run
// recorded without a user's scenario (number 0) passes whatever they are.
void Reprise::verifie_scenario(const Entete& entete, const std::string& chemin, const std::string* module,
                               const std::string* version_module)
{
    if (entete.scenario == 0)
        return;
    const std::string enregistre = "le run suit le scenario " + std::to_string(entete.scenario) + " (" +
                                   entete.nom_scenario + ") du module " + entete.module + " version " +
                                   entete.version_module;
    if (!module)
        erreur(MESSAGE_REPRISE_SCENARIO,
               ("'" + chemin + "': " + enregistre + ", qui n'est pas charge : " +
                pour_donner_le_scenario(entete.module, chemin))
                   .c_str());
    if (*module != entete.module || *version_module != entete.version_module)
        erreur(MESSAGE_REPRISE_SCENARIO, ("'" + chemin + "': " + enregistre + ", pas celui du module " + *module +
                                          " version " + *version_module + " charge")
                                             .c_str());
}

// The run's side of its checkpoint.

std::string Simulation::etat_reprise() const { return Reprise::etat(*this); }

std::unique_ptr<Simulation> Simulation::reprend(const std::string& chemin, std::unique_ptr<Parametres> changes,
                                                const std::string& dossier,
                                                std::shared_ptr<const ScenarioEnregistre> scenario)
{
    std::string octets;
    std::size_t debut_etat = 0;
    const Reprise::Entete entete = Reprise::lit_entete(chemin, octets, debut_etat);
    {
        // A scenario handed in by the caller comes before the registered one, and the registry is
        // asked only when the checkpoint records a number.
        std::shared_ptr<const ScenarioEnregistre> disponible =
            scenario ? scenario : entete.scenario ? scenario_enregistre(entete.scenario)
                                                  : nullptr;
        Reprise::verifie_scenario(entete, chemin, disponible ? &disponible->module : nullptr,
                                  disponible ? &disponible->version_module : nullptr);
    }
    auto lus = Parametres::depuis_texte(entete.parametres);
    if (changes) {
        // `changes` replaces the recorded parameters entirely, not key by key, so the comparison
        // has to come before the move.
        const std::string cle = Reprise::cle_refusee(*lus, *changes);
        if (!cle.empty())
            erreur(MESSAGE_REPRISE_PARAMETRES,
                   ("'" + chemin + "': la cle " + cle + " change la forme de l'etat ou les colonnes enregistrees").c_str());
        lus = std::move(changes);
    }
    // The files are the ones beside the checkpoint, named after it: the name
    // the run had is kept in the file for the record only, so that a
    // checkpoint never names what it rewrites.
    std::string base_reprise = chemin;
    // "runs/a.chk" gives "runs/a"; a name without this ending is kept whole. The size test keeps a
    // file called just ".chk" from giving an empty name.
    if (base_reprise.size() > 4 && base_reprise.compare(base_reprise.size() - 4, 4, ".chk") == 0)
        base_reprise.resize(base_reprise.size() - 4);
    // In another directory: a branch of the run, whose curve file starts as
    // a copy of what the checkpoint's held.
    const std::string nom_base =
        dossier.empty() ? base_reprise : chemin_dans(dossier, base_reprise.substr(base_reprise.rfind('/') + 1));
    std::unique_ptr<Simulation> s(new Simulation(EnReprise{}, std::move(lus), nom_base, dossier));
    // Moved only now, as the check above still needed it. A scenario found in the registry served
    // that check and is not stored here.
    s->scenario_propre_ = std::move(scenario);
    GardeSecours garde(*s);
    try {
        s->prepare(true);
        Reprise::restaure(*s, octets, debut_etat, "'" + chemin + "'");
        // The periods are the parameters' (the same unless changed).
        const Parametres& p = *s->parametres_;
        // Must follow `restaure`, which has just put the recorded periods back: with 10 recorded
        // and 5 in the new parameters, the run goes on with 5.
        s->courbes_->regle_periode(p.sauve_periode);
        s->sorties_.regle_periode_images(p.photo_periode);
        s->lien_->fixe_periode(p.aff_periode, 1);
        // The last step, once everything read holds together: the curve
        // file back to what it held at the checkpoint.
        s->courbes_->reprend_a(s->taille_courbes_reprise_, dossier.empty() ? "" : base_reprise + ".tsd");
        // The curve file of a stopped run ends with the line of the year it
        // stopped after; a later year there was computed by a later part.
        if (const int plus_loin = s->courbes_->annee_retiree(); plus_loin > s->compteurs_.annee)
            s->retour_en_arriere_ = "'" + chemin + "' ramene le run a l'annee " + std::to_string(s->compteurs_.annee) +
                                    " : '" + s->nom_base_ + ".tsd' allait jusqu'a l'annee " +
                                    std::to_string(plus_loin) +
                                    "; ses lignes d'apres sont retirees, les annees suivantes calculees a nouveau";
        s->lien_->nomme_courbes(s->colonnes_.noms_courbes());
        // A part file a killed run left beside its checkpoint: the
        // checkpoint in place is whole, the part is of no use.
        if (dossier.empty())
            ::unlink((chemin + ".part").c_str());
    } catch (...) {
        // Releases what the half-built run holds before the exception goes on to the caller and
        // `s` is destroyed.
        s->libere();
        throw;
    }
    return s;
}

void Simulation::ecrit_reprise(const std::string& chemin) const
{
    GardeSecours garde(const_cast<Simulation&>(*this));
    // With the error flag up nothing is written, and the checkpoint already in place stays as it
    // was.
    if (drapeau_erreur)
        return;
    Reprise::ecrit(*this, chemin);
}

} // namespace tessara::noyau
