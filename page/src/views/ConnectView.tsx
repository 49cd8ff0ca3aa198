import type { ComponentChildren } from "preact";
import { useState } from "preact/hooks";
import { getSavedConnection, type ClientStatus, type Connection } from "../commands";
import { Button } from "../controls/Button";
import { Icon } from "../controls/Icon";
import { Notice, TaskNotice } from "../controls/Notice";
import { Empty, Pane, Pending } from "../controls/Pane";
import type { Client } from "../state/clients";
import { planConnection, planSavedConnection, type Plan } from "../state/connecting";
import { useQuery } from "../state/query";
import { ConnectionFields, connectionOf, draftOf } from "./ConnectionFields";

interface Props {
  client: Client;
  status: ClientStatus;
  onClose: () => void;
}

/** The key is read when this view opens, and is forgotten with it. */
export function ConnectView(props: Props) {
  const saved = useQuery(getSavedConnection);
  if (saved.loading) {
    return (
      <Step {...props} about="正在读取已保存的连接">
        <Pending query={saved} />
      </Step>
    );
  }

  const Steps = props.client.id === "claude-code" ? FromSaved : FromForm;
  return (
    <Steps {...props} saved={saved.value ?? null}>
      {saved.failure && <Notice failed message={saved.failure} />}
    </Steps>
  );
}

type StepsProps = Props & { saved: Connection | null; children: ComponentChildren };

function FromForm({ saved, children, ...props }: StepsProps) {
  const { client, status } = props;
  const [draft, setDraft] = useState(draftOf(saved));
  const [plan, setPlan] = useState<Plan>();
  if (plan) return <PlanStep {...props} plan={plan} onBack={() => setPlan(undefined)} />;

  const connection = connectionOf(draft);
  const preview =
    connection &&
    (() => client.task.run("preview", "正在生成预览…", () => planConnection(status, connection).then(setPlan)));
  return (
    <Step {...props} about="第 1 步，共 2 步：填写连接信息" submit={{ label: "预览修改", action: preview }}>
      {children}
      <ConnectionFields draft={draft} onChange={setDraft} />
    </Step>
  );
}

function FromSaved({ saved, children, ...props }: StepsProps) {
  if (saved) return <PlanStep {...props} plan={planSavedConnection(props.status, saved)} />;
  return (
    <Step {...props} about="使用已保存的连接">
      {children}
      <Empty glyph="link" title="还没有保存的连接">
        <p>
          Claude Code 沿用最近一次保存的连接。请先连接 Codex、WorkBuddy 或 Claude Desktop 中的任意一个，无需安装它们。
        </p>
      </Empty>
    </Step>
  );
}

function PlanStep({ plan, onBack, ...props }: Props & { plan: Plan; onBack?: () => void }) {
  async function confirm() {
    if (await props.client.connect(plan)) props.onClose();
    else onBack?.();
  }

  return (
    <Step
      {...props}
      about={onBack ? "第 2 步，共 2 步：确认修改" : "使用已保存的连接"}
      submit={{ label: "确认写入", action: confirm }}
      onBack={onBack}
    >
      <div class="card plan">
        <h2>将要做的修改</h2>
        <ul>
          {plan.actions.map((action) => (
            <li>
              <Icon glyph="check" />
              {action}
            </li>
          ))}
        </ul>
        <dl class="facts">
          <dt>写入位置</dt>
          <dd>{plan.configPath}</dd>
          {plan.backupPath && [<dt>原件备份</dt>, <dd>{plan.backupPath}</dd>]}
        </dl>
      </div>
    </Step>
  );
}

interface StepProps extends Props {
  about: string;
  /** Without an action, the step is not complete yet. */
  submit?: { label: string; action?: () => unknown };
  onBack?: () => void;
  children: ComponentChildren;
}

function Step({ client: { id, name, task }, about, submit, onBack, onClose, children }: StepProps) {
  function onSubmit(event: Event) {
    event.preventDefault();
    submit?.action?.();
  }

  const footer = (
    <>
      <TaskNotice task={task} />
      <div class="buttons">
        <Button look={submit ? "quiet" : "plain"} blocked={task.busy} onClick={onClose}>
          {submit ? "取消" : "返回"}
        </Button>
        {onBack && (
          <Button blocked={task.busy} onClick={onBack}>
            上一步
          </Button>
        )}
        {submit && (
          <Button look="primary" blocked={task.busy || !submit.action}>
            {task.busy?.detail ?? submit.label}
          </Button>
        )}
      </div>
    </>
  );
  return (
    <form class="contents" onSubmit={onSubmit}>
      <Pane glyph={id} title={`连接 ${name}`} about={about} footer={footer}>
        {children}
      </Pane>
    </form>
  );
}
