# Mapping of a sample's renamed reads: in `shards` jobs of consecutive reads
# each (the sheet's column, else the config's), whose PAF parts are joined in
# shard order; the joined PAF is the one mapping the whole file gives.


def renamed_reads(sample):
    """tagwright's output for the reads, and for their mates where paired."""
    mates = ("reads", "reads2") if SAMPLES[sample]["reads2"] else ("reads",)
    return [f"{RES}/{sample}/{m}.fastq.gz" for m in mates]


def shard_reads(wc):
    """The files minimap2 maps for one shard."""
    if SAMPLES[wc.sample]["shards"] == 1:
        return renamed_reads(wc.sample)
    folder = f"{RES}/{wc.sample}/shards"
    mates = ("reads", "reads2") if SAMPLES[wc.sample]["reads2"] else ("reads",)
    return [f"{folder}/{m}.{int(wc.shard):04d}.fastq.gz" for m in mates]


rule split_reads:
    input:
        lambda wc: renamed_reads(wc.sample),
    output:
        temp(directory(f"{RES}/{{sample}}/shards")),
    log:
        f"{LOGS}/{{sample}}/split_reads.log",
    params:
        script=os.path.join(workflow.basedir, "scripts", "split_reads.sh"),
        shards=lambda wc: SAMPLES[wc.sample]["shards"],
    threads: threads("split_reads")
    resources:
        mem_mb=mem_mb("split_reads"),
        runtime=runtime("split_reads"),
        **slurm_resources(),
    shell:
        "sh {params.script:q} {params.shards} {output:q} {input:q} 2> {log:q}"


# Paired reads go to minimap2 as two files, which it reads in step.
rule map_reads:
    input:
        ref=plain("reference"),
        reads=lambda wc: (renamed_reads(wc.sample) if SAMPLES[wc.sample]["shards"] == 1
                          else f"{RES}/{wc.sample}/shards"),
    output:
        temp(f"{RES}/{{sample}}/parts/reads.{{shard}}.paf.gz"),
    log:
        f"{LOGS}/{{sample}}/map_reads.{{shard}}.log",
    wildcard_constraints:
        shard="[1-9][0-9]*",
    params:
        minimap2=config["minimap2"],
        preset=lambda wc: config["read_presets"][SAMPLES[wc.sample]["read_type"]],
        reads=shard_reads,
    threads: threads("map_reads")
    resources:
        mem_mb=mem_mb("map_reads", sized_by=["ref"]),
        runtime=runtime("map_reads"),
        **slurm_resources(),
    shell:
        "{params.minimap2:q} -c -x {params.preset:q} -t {threads} {input.ref:q} {params.reads:q}"
        " 2> {log:q} | gzip -1 > {output:q}"


# Decoded and compressed again, so that the joined file is byte for byte the
# same however many parts it had.
rule join_paf:
    input:
        lambda wc: [f"{RES}/{wc.sample}/parts/reads.{i}.paf.gz"
                    for i in range(1, SAMPLES[wc.sample]["shards"] + 1)],
    output:
        f"{RES}/{{sample}}/reads.paf.gz",
    log:
        f"{LOGS}/{{sample}}/join_paf.log",
    threads: threads("join_paf")
    resources:
        mem_mb=mem_mb("join_paf"),
        runtime=runtime("join_paf"),
        **slurm_resources(),
    shell:
        "gzip -dc {input:q} 2> {log:q} | gzip -n > {output:q} 2>> {log:q}"
