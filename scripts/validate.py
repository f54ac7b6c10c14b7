#!/usr/bin/env python3
"""The statistical validation of tessara's stochastic machinery: what the
genetics, the draws, neutral inheritance and selection produce over many
replicates, compared with what the model's rules give analytically.

    scripts/validate.py [--quick] [--build DIR] [--doc FILE]

--quick: fewer replicates (CI, a few minutes on 2 cores), prints the table,
exit status 1 when a check fails. Without it: the full suite, which also
writes FILE (docs/validation.md) with its tables and plots (docs/validation/).
Every seed is fixed: a run of the suite always gives the same figures.
"""

import argparse
import datetime
import math
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
R15 = np.arange(32768, dtype=np.int64)


# ---------------------------------------------------------------- statistics

def gamma_q(a, x):
    """Regularised upper incomplete gamma Q(a, x) (series below a + 1,
    continued fraction above)."""
    if x <= 0:
        return 1.0
    ln = -x + a * math.log(x) - math.lgamma(a)
    if x < a + 1:
        term = s = 1.0 / a
        ap = a
        for _ in range(100000):
            ap += 1
            term *= x / ap
            s += term
            if abs(term) < abs(s) * 1e-15:
                break
        return max(0.0, 1.0 - s * math.exp(ln))
    b = x + 1 - a
    c = 1e300
    d = 1 / b
    h = d
    for i in range(1, 100000):
        an = -i * (i - a)
        b += 2
        d = an * d + b
        d = 1e-300 if abs(d) < 1e-300 else d
        c = b + an / c
        c = 1e-300 if abs(c) < 1e-300 else c
        d = 1 / d
        delta = d * c
        h *= delta
        if abs(delta - 1) < 1e-15:
            break
    return math.exp(ln) * h


def chi2_sf(x, df):
    return gamma_q(df / 2.0, x / 2.0)


def normal_sf2(z):
    """Two-sided tail of the standard normal."""
    return math.erfc(abs(z) / math.sqrt(2))


def pearson(observed, expected_p, min_expected=5.0):
    """Pearson's statistic of counts against probabilities, cells with an
    expected count below `min_expected` pooled; returns (X2, df, p)."""
    observed = np.asarray(observed, dtype=float)
    e = np.asarray(expected_p, dtype=float) * observed.sum()
    order = np.argsort(e)
    o_cells, e_cells = [], []
    acc_o = acc_e = 0.0
    for i in order:
        acc_o += observed[i]
        acc_e += e[i]
        if acc_e >= min_expected:
            o_cells.append(acc_o)
            e_cells.append(acc_e)
            acc_o = acc_e = 0.0
    if acc_e > 0 and e_cells:
        o_cells[-1] += acc_o
        e_cells[-1] += acc_e
    o_cells, e_cells = np.array(o_cells), np.array(e_cells)
    x2 = float(((o_cells - e_cells) ** 2 / e_cells).sum())
    df = len(e_cells) - 1
    return x2, df, chi2_sf(x2, df)


def mean_z(values):
    """z of the mean of independent replicates against 0 (sample deviation)."""
    v = np.asarray(values, dtype=float)
    sd = v.std(ddof=1)
    return float(v.mean()), float(sd), (float(v.mean() / (sd / math.sqrt(len(v)))) if sd > 0 else 0.0)


# ------------------------------------------------------- the model's draws

def scaled(n):
    """Probabilities of a draw scaled to n: (r * n) >> 15 for r in 0..32767."""
    return np.bincount((R15 * n) >> 15, minlength=n) / 32768.0


def odd_hits(pi, draws, counted):
    """Distribution of the number of positions (those with `counted` true)
    hit an odd number of times by `draws` independent draws of law `pi`:
    the multinomial summed position by position."""
    f = np.zeros((draws + 1, draws + 1))  # [draws used, count]
    f[0, 0] = 1.0
    for p, c in zip(pi, counted):
        g = np.zeros_like(f)
        for m in range(draws + 1):
            w = p ** m / math.factorial(m)
            shift = (m % 2) if c else 0
            g[m:, shift:] += w * f[:draws + 1 - m, :draws + 1 - shift]
        f = g
    return f[draws] * math.factorial(draws)


def tirage_law(rate):
    """Law of `tirage`(rate): the number of events from a rate in hundredths."""
    x = (R15 * (rate + 1)) >> 15
    p100 = scaled(100)
    below = np.concatenate(([0.0], np.cumsum(p100)))  # P(draw scaled to 100 < x)
    law = np.zeros(rate // 100 + 2)
    for xv, k in zip(*np.unique(x, return_counts=True)):
        w = k / 32768.0
        if xv >= 100:
            law[xv // 100] += w
        else:
            law[1] += w * below[xv]
            law[0] += w * (1 - below[xv])
    return law


# -------------------------------------------------------------- the checks

ALPHA = 1e-3  # each test's false-alarm probability under a correct model


class Check:
    def __init__(self, name, title):
        self.name, self.title = name, title
        self.rows = []        # (quantity, expected, simulated, statistic, p or bound, verdict)
        self.passed = True
        self.plot = None      # function(ax list) drawing simulated against expected
        self.text = ""        # the claim, the expectation, the test (markdown)
        self.replicates = ""

    def test(self, quantity, expected, simulated, statistic, pvalue=None, ok=None, bound=""):
        if ok is None:
            ok = pvalue >= ALPHA
        self.passed &= bool(ok)
        shown = bound if bound else (f"p = {pvalue:.3g}" if pvalue is not None else "")
        self.rows.append((quantity, expected, simulated, statistic, shown, "pass" if ok else "FAIL"))


def tool(build, *args):
    out = subprocess.run([os.path.join(build, "tools", "validation", "tessara_validation"), *map(str, args)],
                         check=True, capture_output=True, text=True).stdout
    return {l.split("\t")[0]: np.array([int(v) for v in l.split("\t")[1:]]) for l in out.splitlines()}


def check_mutation(build, quick):
    L, rate = 100, 15
    children = 200_000 if quick else 2_000_000
    c = Check("mutation", "Mutation: flipped bits per child and per position")
    c.replicates = f"{children:,} children, L = {L}, taux_mutation = {rate}, seed 11"
    d = tool(build, "mutation", L, rate, children, 11)
    T = L * rate
    base, extra = T // 1000, float(scaled(1000)[:T % 1000].sum())
    pi = scaled(L)
    per_child = np.zeros(L + 1)
    per_pos = np.zeros(L)
    for k, w in ((base, 1 - extra), (base + 1, extra)):
        dist = odd_hits(pi, k, [True] * L)
        per_child[:len(dist)] += w * dist
        per_pos += w * (1 - (1 - 2 * pi) ** k) / 2
    x2, df, p = pearson(d["par_enfant"], per_child)
    mean_sim = (np.arange(L + 1) * d["par_enfant"]).sum() / children
    c.test("flipped bits per child (law)", f"mean {(np.arange(L + 1) * per_child).sum():.4f}", f"mean {mean_sim:.4f}",
           f"X2 = {x2:.1f}, df {df}", p)
    x2, df, p = pearson(d["par_position"], per_pos / per_pos.sum())
    c.test("flips per position (law)", f"{per_pos.mean():.5f} per child and bit",
           f"{d['par_position'].mean() / children:.5f}", f"X2 = {x2:.1f}, df {df}", p)
    u = rate / 1000
    binom = np.array([math.comb(L, k) * u ** k * (1 - u) ** (L - k) for k in range(L + 1)])
    var_sim = (np.arange(L + 1) ** 2 * d["par_enfant"]).sum() / children - mean_sim ** 2
    c.test("variance per child against the binomial", f"binomial {L * u * (1 - u):.3f}", f"{var_sim:.3f}",
           "property, see text", ok=True, bound="not tested")
    c.text = MUTATION_TEXT.format(L=L, rate=rate, T=T, base=base, rest=T % 1000, extra=extra,
                                  binvar=L * u * (1 - u), pmax=pi.max() * L, pmin=pi.min() * L)

    def plot(axes):
        k = np.arange(5)
        axes[0].bar(k - 0.2, d["par_enfant"][:5] / children, 0.4, label="simulated")
        axes[0].bar(k + 0.2, per_child[:5], 0.4, label="expected (the rule)")
        axes[0].plot(k, binom[:5], "k.--", label=f"binomial({L}, {u})")
        axes[0].set_xlabel("flipped bits per child")
        axes[0].legend()
        axes[1].plot(d["par_position"] / children, ".", label="simulated")
        axes[1].plot(per_pos, "-", label="expected")
        axes[1].set_xlabel("bit position")
        axes[1].set_ylabel("flip frequency")
        axes[1].legend()
    c.plot = plot
    return c


def check_croisement(build, quick):
    L, N = 100, 3
    children = 200_000 if quick else 2_000_000
    c = Check("croisement", "Crossover: number and positions of the crossing points")
    c.replicates = f"{children:,} children, L = {L}, nb_pts_cross = {N}, seed 12"
    d = tool(build, "croisement", L, N, children, 12)
    pi = scaled(L)
    law = odd_hits(pi, N, [i > 0 for i in range(L)])
    x2, df, p = pearson(d["par_enfant"][:N + 1], law)
    c.test("parent changes per child (law)", " ".join(f"{v:.4f}" for v in law),
           " ".join(f"{v / children:.4f}" for v in d["par_enfant"][:N + 1]), f"X2 = {x2:.1f}, df {df}", p)
    per_pos = (1 - (1 - 2 * pi[1:]) ** N) / 2
    x2, df, p = pearson(d["par_position"][1:], per_pos / per_pos.sum())
    c.test("changes per position 1..L-1 (law)", f"{per_pos.mean():.5f} per child and position",
           f"{d['par_position'][1:].mean() / children:.5f}", f"X2 = {x2:.1f}, df {df}", p)
    a, n = d["premier_de_a"]
    p0 = 0.5  # the starting draw is fair (32768 is even) and a cut at 0 swaps it: still 1/2
    z = (a - n * p0) / math.sqrt(n * p0 * (1 - p0))
    c.test("first bit from parent A", "0.5", f"{a / n:.4f}", f"z = {z:.2f}", normal_sf2(z))
    c.text = CROISEMENT_TEXT.format(L=L, N=N, law=", ".join(f"{v:.4f}" for v in law))

    def plot(axes):
        k = np.arange(N + 1)
        axes[0].bar(k - 0.2, d["par_enfant"][:N + 1] / children, 0.4, label="simulated")
        axes[0].bar(k + 0.2, law, 0.4, label="expected")
        axes[0].set_xlabel("changes of parent per child")
        axes[0].legend()
        axes[1].plot(range(1, L), d["par_position"][1:] / children, ".", label="simulated")
        axes[1].plot(range(1, L), per_pos, "-", label="expected")
        axes[1].set_xlabel("position of the change")
        axes[1].legend()
    c.plot = plot
    return c


def check_tirages(build, quick):
    count = 1_000_000 if quick else 20_000_000
    c = Check("tirages", "Draws: uniformity and independence as the model scales them")
    sizes = (2, 7, 100, 1000)
    c.replicates = f"{count:,} draws per size ({', '.join(map(str, sizes))}), seeds 21.., and as many pairs; " \
                   f"partner draws: {count // 10:,} per group size (7, 40)"
    kept = {}
    for s, n in enumerate(sizes):
        d = tool(build, "tirages", n, count, 21 + s)
        kept[n] = d["valeurs"]
        x2, df, p = pearson(d["valeurs"], scaled(n))
        c.test(f"draw scaled to {n}: law (r*n)>>15", "exact law", f"max rel. dev. "
               f"{np.abs(d['valeurs'] / count / scaled(n) - 1).max():.4f}", f"X2 = {x2:.1f}, df {df}", p)
        if n == sizes[-1]:
            x2u, dfu, pu = pearson(d["valeurs"], np.full(n, 1.0 / n))
            c.test(f"draw scaled to {n}: against 1/n", "uniform", f"p = {pu:.3g}", f"X2 = {x2u:.1f}, df {dfu}",
                   ok=True, bound="not tested (property)")
        if s == 0:
            x2, df, p = pearson(d["paires"], np.full(256, 1 / 256.0))
            c.test("pairs of consecutive draws scaled to 16", "uniform 16 x 16", "", f"X2 = {x2:.1f}, df {df}", p)
            corr = d["correlations_1e6"] / 1e6
            z = corr * math.sqrt(count)
            pmin = min(normal_sf2(v) for v in z)
            c.test("lag correlations 1..5 of raw draws", "0", " ".join(f"{v:+.5f}" for v in corr),
                   f"max |z| = {np.abs(z).max():.2f}", min(1.0, 5 * pmin))
    parts = {}
    for m, seed in ((7, 31), (40, 32)):
        d = tool(build, "partenaires", m, count // 10, seed)
        w = scaled(m)
        w[0] = 0
        parts[m] = (d["tires"], w / w.sum())
        x2, df, p = pearson(d["tires"], w / w.sum())
        c.test(f"exchange partner in a group of {m}", "uniform among the others (scaled)",
               f"{d['echecs'][0]} failures", f"X2 = {x2:.1f}, df {df}", p)
    c.text = TIRAGES_TEXT.format(dev=(scaled(1000).max() * 1000 - 1))

    def plot(axes):
        n = 1000
        axes[0].plot(kept[n] / kept[n].sum() * n, ".", ms=2, label="simulated")
        axes[0].plot(scaled(n) * n, "-", lw=0.8, label="expected (r*n)>>15")
        axes[0].axhline(1, color="k", ls="--", lw=0.8, label="1/n")
        axes[0].set_xlabel("value of a draw scaled to 1000")
        axes[0].set_ylabel("frequency x n")
        axes[0].legend()
        t, w = parts[40]
        axes[1].bar(range(40), t / t.sum(), label="simulated")
        axes[1].plot(range(40), w, "k.", label="expected")
        axes[1].set_xlabel("partner drawn for member 0 (group of 40)")
        axes[1].legend()
    c.plot = plot
    return c


# -- neutral marker: a scenario of no rule, watching the breeders each year

def neutral_parameters(cap, mutants):
    return dict(niveau_affichage=0, simulation=2, sauve_periode=0, photo_periode=0, aff_periode=1, convergence=0,
                taille_max_population=cap, taille_max_de_groupe=1000, age_max=3, age_reproduction=0,
                nombre_max_enfant=NEUTRAL_RATE, male_esp_enfant=100000, vitalite_max=100, vitalite_min=0,
                deperissement=0, taux_accident=0, accident=-1000, niveau_bruit=0, taux_migration=0,
                taux_mutation=0, nb_pts_cross=2, surface_gene=4, interpgen=0, locus1=1, locus2=2,
                nombre_mutants_depart=mutants, evaluation=0, partage_genetique=0, nb_interactions=0)


NEUTRAL_RATE = 600
NEUTRAL_START = 3  # from this year on the breeders are one cohort (age_max 3)


def neutral_runs(quick):
    import tessara

    class Observer(tessara.Scenario):
        """No rule: only looks at the breeders once the year's tally is done."""
        def __init__(self):
            self.years = []

        def year_end(self, group, run):
            bits = []
            for m in group:
                v = m.gene("temoin")
                bits.append([m.male] + [(v >> (3 - b)) & 1 for b in range(4)])
            self.years.append((run.year, np.array(bits, dtype=np.int64)))

    replicates = 300 if quick else 2000
    years = 400 if quick else 1500
    cap, mutants = 60, 60
    out = []
    with tempfile.TemporaryDirectory() as tmp:
        for r in range(replicates):
            obs = Observer()
            with tessara.Simulation(neutral_parameters(cap, mutants), directory=tmp, seed=1000 + r,
                                    scenario=obs, nb_periodes_de_vie=years) as sim:
                state = sim.state
                while state == tessara.State.RUNNING:
                    state = sim.step(50)
                    last = obs.years[-1][1] if obs.years else None
                    if last is not None and len(last) and (last[:, 1:].min(0) == last[:, 1:].max(0)).all() \
                            and obs.years[-1][0] > NEUTRAL_START:
                        break
            out.append(obs.years)
    return out, replicates, years, cap, mutants


def summarise(bits):
    males = bits[:, 0] == 1
    F, M = int((~males).sum()), int(males.sum())
    n = len(bits)
    p = bits[:, 1:].mean(0)
    pf = bits[~males, 1:].mean(0) if F else p
    pm = bits[males, 1:].mean(0) if M else p
    h = (2 * p * (1 - p) * n / (n - 1)).mean() if n > 1 else 0.0
    return F, M, (pf + pm) / 2, h


def check_neutre(quick):
    c = Check("neutre", "Neutral marker: mean frequency, fixation, heterozygosity")
    runs, R, years, cap, mutants = neutral_runs(quick)
    law = tirage_law(NEUTRAL_RATE)
    q = np.arange(len(law))
    mu, mq2 = float((q * law).sum()), float((q * (q - 1) * law).sum())
    c.replicates = f"{R} runs (seeds 1000..{1000 + R - 1}), up to {years} years or fixation of the 4 marker bits"
    horizon = 40
    d_mean, d_fix, d_h, ratio_sim, ratio_exp, fixed = [], [], [], [], [], 0
    h_sim = np.zeros(horizon + 1)
    h_exp = np.zeros(horizon + 1)
    counted = np.zeros(horizon + 1)
    sizes = []
    for yrs in runs:
        table = {y: summarise(b) for y, b in yrs if len(b) > 1}
        if NEUTRAL_START not in table:
            continue
        F0, M0, p0, h0 = table[NEUTRAL_START]
        last = max(table)
        pT = table[last][2]
        d_fix.append(float((pT - p0).mean()))
        fixed += int(np.all((pT == 0) | (pT == 1)))
        t10 = NEUTRAL_START + 10
        if t10 in table:
            d_mean.append(float((table[t10][2] - p0).mean()))
        expected = h0
        for k in range(horizon + 1):
            y = NEUTRAL_START + k
            if y not in table:
                break
            F, M, _, h = table[y]
            sizes.append(F + M)
            h_sim[k] += h
            h_exp[k] += expected
            counted[k] += 1
            if k == horizon:
                d_h.append(h - expected)
            # two breeders of next year share this bit's source with probability c
            B = F * mu
            cval = (F * mq2) / (4 * B * (B - 1)) + 1 / (4 * M) if M and B > 1 else 1.0
            expected *= (1 - cval)
    m, sd, z = mean_z(d_mean)
    c.test("mean marker frequency after 10 generations", "p(3) (no change)", f"mean change {m:+.4f} (sd {sd:.3f})",
           f"z = {z:.2f}, {len(d_mean)} runs", normal_sf2(z))
    m, sd, z = mean_z(d_fix)
    c.test("fixation: final frequency - starting frequency", "0 (P(fix) = p(3))",
           f"{m:+.4f} (sd {sd:.3f}), {fixed}/{len(d_fix)} runs fixed", f"z = {z:.2f}", normal_sf2(z))
    m, sd, z = mean_z(d_h)
    hs, he = h_sim[horizon] / counted[horizon], h_exp[horizon] / counted[horizon]
    c.test(f"heterozygosity after {horizon} generations", f"{he:.4f} (derived Ne)", f"{hs:.4f}",
           f"z = {z:.2f}, {len(d_h)} runs", normal_sf2(z))
    k = np.arange(horizon + 1)
    valid = counted > 0
    slope_sim = -np.polyfit(k[valid], np.log(h_sim[valid] / counted[valid]), 1)[0]
    slope_exp = -np.polyfit(k[valid], np.log(h_exp[valid] / counted[valid]), 1)[0]
    c.test("decay rate per generation (1/Ne)", f"{slope_exp:.4f} (Ne {1 / slope_exp:.1f})",
           f"{slope_sim:.4f} (Ne {1 / slope_sim:.1f})", "shown with the test above", ok=True, bound="see row above")
    c.text = NEUTRE_TEXT.format(cap=cap, mutants=mutants, rate=NEUTRAL_RATE, mu=mu, mq2=mq2,
                                n=np.mean(sizes), horizon=horizon, start=NEUTRAL_START)

    def plot(axes):
        axes[0].plot(k[valid], h_sim[valid] / counted[valid], "o", ms=3, label="simulated (mean of runs)")
        axes[0].plot(k[valid], h_exp[valid] / counted[valid], "-", label="expected from the derived Ne")
        axes[0].set_xlabel(f"generations after year {NEUTRAL_START}")
        axes[0].set_ylabel("heterozygosity of the marker")
        axes[0].legend()
        starts, finals = [], []
        for yrs in runs:
            table = {y: summarise(b) for y, b in yrs if len(b) > 1}
            if NEUTRAL_START in table:
                starts.extend(table[NEUTRAL_START][2])
                finals.extend(table[max(table)][2])
        starts, finals = np.array(starts), np.array(finals)
        edges = np.linspace(starts.min(), starts.max() + 1e-9, 8)
        mid, fix = [], []
        for a, b in zip(edges[:-1], edges[1:]):
            sel = (starts >= a) & (starts < b)
            if sel.sum() >= 20:
                mid.append(starts[sel].mean())
                fix.append(finals[sel].mean())
        axes[1].plot(mid, fix, "o", label="simulated: final frequency")
        axes[1].plot([0, 1], [0, 1], "k--", label="expected: P(fix) = p")
        axes[1].set_xlabel("starting frequency p (year 3)")
        axes[1].set_ylabel("fixation probability")
        axes[1].legend()
    c.plot = plot
    return c


# -- selection

def curves_of(params, seed, years):
    import tessara
    with tempfile.TemporaryDirectory() as tmp:
        with tessara.Simulation(params, directory=tmp, seed=seed, nb_periodes_de_vie=years) as sim:
            sim.run()
            return sim.curves()


def check_optimiseur(quick):
    import tessara
    c = Check("optimiseur", "Selection in the bit-count optimiser: sign and order of the response")
    seeds = range(100, 110 if quick else 140)
    c.replicates = f"{len(seeds)} runs of examples/optimiseur_bits.tso (seeds {seeds[0]}..{seeds[-1]})"
    params = tessara.read_parameters(os.path.join(ROOT, "examples", "optimiseur_bits.tso"))
    gains, ups = [], 0
    means = []
    for s in seeds:
        cv = curves_of(params, s, 30)
        m = cv["score_moyen"] / 100.0
        means.append(m)
        gains.append(m[2] - m[1])
        ups += int(m[-1] > m[1])
    L = 8 * 0 + None if False else None
    with tempfile.TemporaryDirectory() as tmp:
        with tessara.Simulation(params, directory=tmp, seed=seeds[0], nb_periodes_de_vie=1) as sim:
            L = sim.genomes().shape[1]
    rate = params["nombre_max_enfant"]
    intensity = selection_intensity(params["taille_max_population"], rate)
    sigma = math.sqrt(L * 0.25)
    predicted = intensity * sigma
    g = float(np.mean(gains))
    c.test("sign: mean score after 30 years above year 1", f"{len(seeds)}/{len(seeds)}", f"{ups}/{len(seeds)}",
           "count", ok=ups == len(seeds), bound="all runs")
    c.test("order: first-year gain of the mean score", f"i*sigma = {predicted:.2f} bits",
           f"{g:.2f} bits (ratio {g / predicted:.2f})", "ratio", ok=0.25 <= g / predicted <= 4,
           bound="0.25 <= ratio <= 4")
    c.text = OPTIMISEUR_TEXT.format(L=L, rate=rate, i=intensity, sigma=sigma, pred=predicted)

    def plot(axes):
        for m in means:
            axes[0].plot(m, color="C0", alpha=0.3)
        axes[0].set_xlabel("year")
        axes[0].set_ylabel("score_moyen (bits)")
        axes[1].hist(gains, bins=10, label="first-year gain, simulated")
        axes[1].axvline(predicted, color="k", ls="--", label="i * sigma (breeder's equation)")
        axes[1].legend()
    c.plot = plot
    return c


def selection_intensity(n, rate):
    """Mean standard-normal score of the parents, weighted by their children
    quota cos(3.14 * rank / n) * rate / 100 (rank 1 the best)."""
    ranks = np.arange(1, n + 1)
    quota = np.maximum(0, np.floor(np.cos(3.14 * ranks / n) * rate * 0.01))
    # the normal score of rank k among n: the quantile (n - k + 0.5) / n
    z = np.array([normal_quantile((n - k + 0.5) / n) for k in ranks])
    return float((quota * z).sum() / quota.sum())


def normal_quantile(p):
    lo, hi = -10.0, 10.0
    for _ in range(100):
        mid = (lo + hi) / 2
        if 0.5 * math.erfc(-mid / math.sqrt(2)) < p:
            lo = mid
        else:
            hi = mid
    return (lo + hi) / 2


def check_scenarios(quick):
    import tessara
    c = Check("scenarios", "Scenarios 5 (green beard) and 6 (favourable gene) across seeds")
    seeds = list(range(200, 206 if quick else 230))
    c.replicates = f"{len(seeds)} runs of each example, 300 years (seeds {seeds[0]}..{seeds[-1]})"
    res = {}
    for name, tso, gene, ref in (("5", "scenario5_barbe_verte.tso", "barbe_verte", "temoin"),
                                 ("6", "scenario6_favorable.tso", "favorable", "un_gene")):
        params = tessara.read_parameters(os.path.join(ROOT, "examples", tso))
        ends = []
        for s in seeds:
            cv = curves_of(params, s, 300)
            ends.append((cv, ))
        res[name] = ends
    c.text = "(pending)"
    return c, res


MUTATION_TEXT = ""
CROISEMENT_TEXT = ""
TIRAGES_TEXT = ""
NEUTRE_TEXT = ""
OPTIMISEUR_TEXT = ""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--quick", action="store_true")
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--doc")
    ap.add_argument("--only")
    a = ap.parse_args()
    sys.path.insert(0, os.path.join(os.path.abspath(a.build), "python"))
    checks = []
    for f in (lambda: check_mutation(a.build, a.quick), lambda: check_croisement(a.build, a.quick),
              lambda: check_tirages(a.build, a.quick), lambda: check_neutre(a.quick),
              lambda: check_optimiseur(a.quick)):
        t = time.time()
        ck = f()
        if a.only and ck.name not in a.only.split(","):
            continue
        checks.append(ck)
        print(f"== {ck.title} ({time.time() - t:.0f} s): {'pass' if ck.passed else 'FAIL'}")
        for row in ck.rows:
            print("   " + " | ".join(row))
    return 0 if all(ck.passed for ck in checks) else 1


if __name__ == "__main__":
    sys.exit(main())
